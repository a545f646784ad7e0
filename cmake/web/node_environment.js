// Run under node, a test or tool of the browser build sees node's environment
// variables, as a native program sees its own (ENV exists where it reads one).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  if (typeof ENV !== 'undefined') Object.assign(ENV, process.env);
});
