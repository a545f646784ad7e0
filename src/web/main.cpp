// The start-up of a run in the page: the page's script calls it once per run
// and awaits its exit status; every run has a host of its own, so that the
// page can start the program again after any of its ends.
#include <emscripten.h>

#include "app/run.h"
#include "web/web_host.h"

extern "C" EMSCRIPTEN_KEEPALIVE int keldraneRun() {
  keldrane::WebHost host;
  return keldrane::runProgram(host);
}
