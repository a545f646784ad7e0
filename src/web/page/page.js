'use strict';
// The page around the program: the terminal widget, the keys it types, the
// keys a browser may keep for itself, the printer copy, and the end of a run.
(function () {
  // Without WebAssembly the page's first script shows what is needed instead.
  if (window.keldraneCannotRun) return;
  const kColumns = 80;
  const kRows = 25;

  // The PC's 16 text colours, in the widget's ANSI order (red-green-blue bits).
  const kPalette = {
    black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
    blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
    brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55',
    brightYellow: '#ffff55', brightBlue: '#5555ff', brightMagenta: '#ff55ff',
    brightCyan: '#55ffff', brightWhite: '#ffffff',
  };

  // What the terminal sends for the host keys, read by the program's own key
  // decoder: Ctrl+Alt with a letter is Esc and the control byte; the PC keys
  // that terminals lack are the kitty keyboard protocol's reports.
  const kHostKeys = {
    ctrlBreak: '\x1b\x02',
    keyLabels: '\x14',  // Ctrl+T, which browsers keep for a new tab
    pause: '\x1b\x13',
    printerCopy: '\x1b\x10',
  };
  const kKittyKeys = {Pause: 57362, PrintScreen: 57361, ScrollLock: 57359, NumLock: 57360};

  const screenElement = document.getElementById('screen');
  const term = new Terminal({
    cols: kColumns,
    rows: kRows,
    scrollback: 0,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, "Courier New", monospace',
    fontSize: 16,
    lineHeight: 1,
    letterSpacing: 0,
    cursorBlink: true,
    cursorStyle: 'underline',
    theme: Object.assign({background: '#000000', foreground: '#aaaaaa', cursor: '#ffffff'},
                         kPalette),
  });

  // The font grows or shrinks to fit the window; the cells stay 80 x 25. The
  // cells' size is nearly proportional to the font's: one measure finds the
  // size, and a smaller step follows only where rounding made it overflow.
  function fitFont() {
    const cells = screenElement.querySelector('.xterm-screen');
    if (!cells || cells.offsetWidth === 0) return;
    const available = screenElement.getBoundingClientRect();
    const scale = Math.min(available.width / cells.offsetWidth,
                           available.height / cells.offsetHeight);
    let size = Math.max(4, Math.floor(term.options.fontSize * scale * 4) / 4);
    if (size !== term.options.fontSize) term.options.fontSize = size;
    while (size > 4 && (cells.offsetWidth > available.width ||
                        cells.offsetHeight > available.height)) {
      size -= 0.25;
      term.options.fontSize = size;
    }
  }
  window.addEventListener('resize', fitFont);

  // Typed bytes wait here until the program takes them; a key only wakes a
  // suspended wait, it never calls into the program. Keys typed while the
  // page still loads are kept for the program, as a terminal keeps them.
  const encoder = new TextEncoder();
  let typed = [];
  let wake = null;
  let running = true;

  function type(text) {
    if (!running) return;
    for (const byte of encoder.encode(text)) typed.push(byte);
    if (wake) wake();
  }

  term.onData(type);
  term.attachCustomKeyEventHandler((event) => {
    const code = kKittyKeys[event.key];
    if (code === undefined || event.type !== 'keydown') return true;
    const modifiers = 1 + (event.shiftKey ? 1 : 0) + (event.altKey ? 2 : 0) +
                      (event.ctrlKey ? 4 : 0);
    type(modifiers === 1 ? `\x1b[${code}u` : `\x1b[${code};${modifiers}u`);
    event.preventDefault();
    return false;
  });

  // A short tone for the bell, once the page may play sound (after a key).
  let audio = null;
  term.onBell(() => {
    screenElement.dataset.bells = String(Number(screenElement.dataset.bells || 0) + 1);
    try {
      audio = audio || new AudioContext();
      audio.resume();
      const tone = audio.createOscillator();
      const level = audio.createGain();
      tone.frequency.value = 800;
      level.gain.value = 0.05;
      tone.connect(level).connect(audio.destination);
      // A running audio context keeps working in silence: it rests between bells.
      tone.onended = () => audio.suspend();
      tone.start();
      tone.stop(audio.currentTime + 0.1);
    } catch (error) {
      // No sound on this page: the bell is silent.
    }
  });

  let printerText = '';
  const downloadButton = document.getElementById('printer-download');
  downloadButton.addEventListener('click', () => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([printerText], {type: 'text/plain;charset=utf-8'}));
    link.download = 'keldrane-printer.txt';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    term.focus();
  });

  function hostKeyButton(id, bytes) {
    document.getElementById(id).addEventListener('click', () => {
      type(bytes);
      term.focus();
    });
  }
  hostKeyButton('break-key', kHostKeys.ctrlBreak);
  hostKeyButton('pause-key', kHostKeys.pause);
  hostKeyButton('printer-key', kHostKeys.printerCopy);
  hostKeyButton('labels-key', kHostKeys.keyLabels);

  const host = {
    write(bytes) { term.write(bytes); },
    hasTyped() { return typed.length > 0; },
    takeTyped(capacity) {
      const taken = typed.slice(0, capacity);
      typed = typed.slice(taken.length);
      return Uint8Array.from(taken);
    },
    awaitTyping(timeout) {
      return new Promise((resolve) => {
        let timer = null;
        wake = () => {
          wake = null;
          if (timer !== null) clearTimeout(timer);
          resolve();
        };
        if (typed.length > 0) wake();
        else if (timeout >= 0) timer = setTimeout(wake, timeout);
      });
    },
    querySetting(name) {
      return new URLSearchParams(window.location.search).get(name);
    },
    appendPrinterText(text) {
      printerText += text;
      downloadButton.disabled = false;
    },
  };

  const ended = document.getElementById('ended');
  const endedText = document.getElementById('ended-text');
  const restart = document.getElementById('restart');

  function run(program) {
    running = true;
    ended.hidden = true;
    document.body.dataset.state = 'running';
    term.options.disableStdin = false;
    term.focus();
    program.ccall('keldraneRun', 'number', [], [], {async: true}).then((status) => {
      finish(`KELDRANE ended with exit status ${status}.`, true);
      document.body.dataset.exitStatus = String(status);
    }, stopped);
  }

  function finish(notice, restartable) {
    running = false;
    term.options.disableStdin = true;
    endedText.textContent = notice;
    restart.hidden = !restartable;
    ended.hidden = false;
    document.body.dataset.state = 'ended';
    if (restartable) restart.focus();
  }

  // A module that failed cannot run again; only reloading the page helps.
  function stopped(error) {
    finish(`KELDRANE stopped: ${error}. Reload the page to start again.`, false);
  }

  // The module compiles while the widget opens and measures its font.
  const programReady = createKeldrane({keldraneHost: host});
  term.open(screenElement);
  // On-screen keyboards often send Backspace and Enter as edits of the hidden
  // input rather than as key presses; the widget takes only typed text that way.
  const kEditingInput = {deleteContentBackward: '\x7f', insertLineBreak: '\r',
                         insertParagraph: '\r'};
  term.textarea.addEventListener('beforeinput', (event) => {
    const bytes = kEditingInput[event.inputType];
    if (bytes === undefined) return;
    event.preventDefault();
    type(bytes);
  });
  fitFont();
  // The page's script has started: the first script's check stands down.
  document.body.dataset.state = 'starting';
  programReady.then((program) => {
    restart.addEventListener('click', () => {
      term.reset();
      typed = [];
      run(program);
    });
    run(program);
  }, stopped);
})();
