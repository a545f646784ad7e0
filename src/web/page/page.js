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
  // On a narrow upright window (a phone held upright) the whole screen would
  // be too small to read: the text keeps a readable size instead, the view
  // follows the cursor across the columns, and "Whole screen" shows it all.
  const kSmallestReadableFont = 12;
  const kZoomedColumns = 48;
  const wholeScreenButton = document.getElementById('whole-screen');
  let wholeScreenAsked = false;

  function fitFont() {
    const cells = screenElement.querySelector('.xterm-screen');
    if (!cells || cells.offsetWidth === 0) return;
    const width = screenElement.clientWidth;
    const height = screenElement.clientHeight;
    const font = term.options.fontSize;
    const fitting = Math.min(width / cells.offsetWidth, height / cells.offsetHeight) * font;
    const zoomable = height > width && fitting < kSmallestReadableFont;
    const zoomed = zoomable && !wholeScreenAsked;
    wholeScreenButton.hidden = !zoomable;
    wholeScreenButton.setAttribute('aria-pressed', String(zoomable && wholeScreenAsked));
    screenElement.classList.toggle('zoomed', zoomed);
    let size = fitting;
    if (zoomed) {
      const columnWidth = cells.offsetWidth / kColumns / font;
      const rowHeight = cells.offsetHeight / kRows / font;
      size = Math.max(kSmallestReadableFont,
                      Math.min(width / (kZoomedColumns * columnWidth), height / (kRows * rowHeight)));
    }
    size = Math.max(4, Math.floor(size * 4) / 4);
    if (size !== term.options.fontSize) term.options.fontSize = size;
    while (!zoomed && size > 4 && (cells.offsetWidth > width || cells.offsetHeight > height)) {
      size -= 0.25;
      term.options.fontSize = size;
    }
    followCursor();
  }

  // In the zoomed view the columns scroll so that the cursor stays in sight,
  // with a few columns to spare; from column 1 while it fits.
  function followCursor() {
    if (!screenElement.classList.contains('zoomed')) {
      screenElement.scrollLeft = 0;
      return;
    }
    const cells = screenElement.querySelector('.xterm-screen');
    const columnWidth = cells.offsetWidth / kColumns;
    const right = (term.buffer.active.cursorX + 4) * columnWidth;
    screenElement.scrollLeft = Math.max(0, right - screenElement.clientWidth);
  }
  term.onCursorMove(followCursor);
  wholeScreenButton.addEventListener('mousedown', (event) => event.preventDefault());
  wholeScreenButton.addEventListener('click', () => {
    wholeScreenAsked = !wholeScreenAsked;
    fitFont();
    term.focus();
  });
  // The screen's area changes with the window and with the controls below it.
  new ResizeObserver(() => fitFont()).observe(screenElement);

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
    // A key an input method is working on (keyCode 229) arrives as text: the
    // page's own text input below takes it, the widget leaves it alone.
    if (event.keyCode === 229 || event.isComposing) return false;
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

  // The buttons that type a key keep the focus in the screen, so that a
  // phone's keyboard stays open while they are tapped.
  function keyButton(id, bytes) {
    const button = document.getElementById(id);
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      type(bytes);
      term.focus();
    });
  }
  keyButton('break-key', kHostKeys.ctrlBreak);
  keyButton('pause-key', kHostKeys.pause);
  keyButton('printer-key', kHostKeys.printerCopy);
  keyButton('labels-key', kHostKeys.keyLabels);
  // The keys a phone's keyboard lacks, as a terminal sends them.
  keyButton('esc-key', '\x1b');
  keyButton('left-key', '\x1b[D');
  keyButton('right-key', '\x1b[C');
  keyButton('home-key', '\x1b[H');
  keyButton('end-key', '\x1b[F');
  keyButton('insert-key', '\x1b[2~');
  keyButton('delete-key', '\x1b[3~');
  keyButton('tab-key', '\t');

  // The first takenCount bytes of typed are taken already: a take copies its
  // own chunk only and the queue is emptied once all of it is taken, so each
  // take costs the same whatever waits behind it. takenFrom tells when a
  // restart has put a new queue in place.
  let takenFrom = typed;
  let takenCount = 0;
  const host = {
    write(bytes) { term.write(bytes); },
    hasTyped() { return typed.length > 0; },
    takeTyped(capacity) {
      if (takenFrom !== typed) {
        takenFrom = typed;
        takenCount = 0;
      }
      const end = Math.min(typed.length, takenCount + capacity);
      const taken = Uint8Array.from(typed.slice(takenCount, end));
      takenCount = end;
      if (takenCount === typed.length) {
        typed.length = 0;
        takenCount = 0;
      }
      return taken;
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
  const controls = document.getElementById('controls');

  // A key typed ahead of the end must not start the next run: "Start again"
  // takes only a press or a tap that began after the notice was painted and
  // had been seen for a moment; keys before that, and keys held down from
  // before, are dropped.
  const kNoticeGrace = 500;
  let restartArmedAt = Infinity;
  let restartPointerAt = -Infinity;
  const heldFromBefore = new Set();

  function pressIsFresh(event) {
    return document.body.dataset.state !== 'ended' ||
           (event.timeStamp >= restartArmedAt && !event.repeat && !heldFromBefore.has(event.code));
  }
  function armRestart() {
    restartArmedAt = Infinity;
    restart.setAttribute('aria-disabled', 'true');
    requestAnimationFrame(() => setTimeout(() => {
      if (document.body.dataset.state !== 'ended') return;
      restartArmedAt = performance.now();
      restart.removeAttribute('aria-disabled');
    }, kNoticeGrace));
  }
  document.addEventListener('keydown', (event) => {
    if (event.key === 'F6' || pressIsFresh(event)) return;
    heldFromBefore.add(event.code);
    event.preventDefault();
    event.stopImmediatePropagation();
  }, true);
  document.addEventListener('keyup', (event) => {
    if (!heldFromBefore.delete(event.code)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
  }, true);
  restart.addEventListener('pointerdown', (event) => { restartPointerAt = event.timeStamp; });

  function run(program) {
    running = true;
    heldFromBefore.clear();
    ended.hidden = true;
    document.body.dataset.state = 'running';
    delete document.body.dataset.exitStatus;
    term.options.disableStdin = false;
    fitFont();
    term.focus();
    program.ccall('keldraneRun', 'number', [], [], {async: true}).then((status) => {
      document.body.dataset.exitStatus = String(status);
      finish(`KELDRANE ended with exit status ${status}.`, true);
    }, stopped);
  }

  function finish(notice, restartable) {
    running = false;
    term.options.disableStdin = true;
    endedText.textContent = notice;
    restart.hidden = !restartable;
    ended.hidden = false;
    document.body.dataset.state = 'ended';
    announcer.flush();
    announcer.say([notice]);
    fitFont();
    if (!restartable) return;
    armRestart();
    restart.focus();
  }

  // A module that failed cannot run again; only reloading the page helps.
  function stopped(error) {
    finish(`KELDRANE stopped: ${error}. Reload the page to start again.`, false);
  }

  // What a screen reader says: the rows that changed, once the screen rests,
  // as words (the frame and box characters left out, blanks collapsed). The
  // echo of an entry being typed is not said again: it keeps its prompt.
  const announcer = (() => {
    const region = document.getElementById('announcer');
    const kQuiet = 200;
    const kKept = 8;
    let said = Array(kRows).fill('');
    let timer = null;

    function words(row) {
      return row.replace(/^#|#$/g, ' ')
          .replace(/[\u2500-\u259f]|([#*=_-])\1+/g, ' ')
          .replace(/\s+/g, ' ').trim();
    }
    function promptOf(row) {
      const end = row.indexOf('? ');
      return end < 0 ? null : row.slice(0, end + 2);
    }
    function say(lines) {
      if (lines.length === 0) return;
      const item = document.createElement('p');
      for (const line of lines) {
        const part = document.createElement('span');
        part.textContent = line;
        item.append(part);
      }
      region.append(item);
      while (region.children.length > kKept) region.firstElementChild.remove();
    }
    function flush() {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      const buffer = term.buffer.active;
      const lines = [];
      for (let index = 0; index < kRows; ++index) {
        const line = buffer.getLine(buffer.viewportY + index);
        const row = line ? line.translateToString(true) : '';
        const before = said[index];
        said[index] = row;
        if (row === before) continue;
        const prompt = promptOf(row);
        if (prompt !== null && prompt === promptOf(before)) continue;
        const text = words(row);
        if (text !== '') lines.push(text);
      }
      say(lines);
    }
    term.onWriteParsed(() => {
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(flush, kQuiet);
    });
    return {say, flush, forget() { said = Array(kRows).fill(''); }};
  })();

  // The module compiles while the widget opens and measures its font.
  const programReady = createKeldrane({keldraneHost: host});
  term.open(screenElement);
  // Keys typed while the module still loads go to the widget and wait there.
  term.focus();
  const input = term.textarea;
  input.setAttribute('inputmode', 'text');
  input.setAttribute('enterkeyhint', 'enter');
  input.setAttribute('autocomplete', 'off');
  input.setAttribute('aria-label', 'Keys for the KELDRANE screen');

  // Text that an on-screen keyboard or an input method sends arrives as edits
  // of the hidden input rather than as key presses. The page takes them
  // itself: the input is kept empty between edits, an edit types what it
  // added (a line end as Enter) and a Backspace for each character it took
  // away, and a composition types its text once, when it is committed.
  const textInput = (() => {
    let composing = false;
    // A key press with a character (keypress) was typed by the widget; the
    // edit of the input that follows it is the same character.
    let pressTyped = false;
    screenElement.addEventListener('keydown', () => { pressTyped = false; }, true);
    screenElement.addEventListener('keypress', () => { pressTyped = true; }, true);
    function typeEdit(added, removed) {
      type('\x7f'.repeat(removed) + added.replace(/\r?\n|\r/g, '\r'));
    }
    function takeEdits() {
      if (composing) return;
      const text = input.value;
      input.value = '';
      if (text !== '') typeEdit(text, 0);
    }
    const kEditingInput = {deleteContentBackward: '\x7f', deleteContentForward: '\x1b[3~',
                           insertLineBreak: '\r', insertParagraph: '\r'};
    function stopWidget(event) {
      if (event.target === input) event.stopImmediatePropagation();
    }
    screenElement.addEventListener('beforeinput', (event) => {
      if (event.target !== input) return;
      const bytes = kEditingInput[event.inputType];
      if (bytes === undefined || composing) return;
      event.preventDefault();
      takeEdits();
      if (!pressTyped) type(bytes);
    }, true);
    screenElement.addEventListener('input', (event) => {
      stopWidget(event);
      if (event.target !== input || event.isComposing || composing) return;
      if (pressTyped) input.value = '';
      pressTyped = false;
      takeEdits();
    }, true);
    screenElement.addEventListener('compositionstart', (event) => {
      stopWidget(event);
      composing = true;
    }, true);
    screenElement.addEventListener('compositionupdate', stopWidget, true);
    screenElement.addEventListener('compositionend', (event) => {
      stopWidget(event);
      composing = false;
      // The input holds the committed text now or after this event's default.
      takeEdits();
      setTimeout(takeEdits, 0);
    }, true);
    return {takeEdits};
  })();

  // A tap anywhere on the screen's area gives the screen the focus, which
  // opens a phone's keyboard.
  screenElement.addEventListener('click', () => {
    if (document.activeElement !== input) term.focus();
  });

  // F6 moves the focus from the screen to the buttons below it and back:
  // Tab is the program's key, so it cannot leave the screen.
  document.addEventListener('keydown', (event) => {
    if (event.key !== 'F6' || event.ctrlKey || event.altKey || event.shiftKey || event.metaKey) {
      return;
    }
    event.preventDefault();
    event.stopImmediatePropagation();
    if (controls.contains(document.activeElement)) {
      term.focus();
      return;
    }
    const first = [...controls.querySelectorAll('button, summary')].find(
        (control) => !control.disabled && control.offsetParent !== null);
    if (first) first.focus();
  }, true);

  fitFont();
  // The page's script has started: the first script's check stands down.
  document.body.dataset.state = 'starting';
  programReady.then((program) => {
    restart.addEventListener('click', (event) => {
      const tapped = event.detail > 0;
      if (document.body.dataset.state !== 'ended' || performance.now() < restartArmedAt ||
          (tapped && restartPointerAt < restartArmedAt)) {
        return;
      }
      term.reset();
      typed = [];
      announcer.forget();
      run(program);
    });
    run(program);
  }, stopped);
})();
