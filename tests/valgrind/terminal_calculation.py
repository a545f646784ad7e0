#!/usr/bin/env python3
"""One whole calculation under valgrind's memcheck with the console a
pseudo-terminal: raw mode, the drawing of the screen, the key decoder and the
hand-back all run. Keys are sent once the screen asks for them. Fails on any
invalid access or leak (memcheck's exit status 99) or when the program does not
reach its normal end.

Usage: terminal_calculation.py <keldrane binary> <sanitized: ON or OFF>
Exit status 77 (a skip to ctest) when valgrind cannot run the binary."""

import fcntl
import os
import pty
import select
import shutil
import struct
import sys
import tempfile
import termios
import time

SKIP = 77


def main():
    binary, sanitized = sys.argv[1], sys.argv[2]
    if sanitized == "ON":
        print("skipped: this build is instrumented by a sanitizer, which valgrind cannot run")
        return SKIP
    valgrind = shutil.which("valgrind")
    if valgrind is None:
        print("skipped: valgrind is not installed (Debian package valgrind)")
        return SKIP

    log = tempfile.NamedTemporaryFile(prefix="keldrane-memcheck-", suffix=".log", delete=False)
    log.close()
    command = [valgrind, "--quiet", "--error-exitcode=99", "--leak-check=full",
               "--show-leak-kinds=definite,indirect,possible",
               "--errors-for-leak-kinds=definite,indirect,possible",
               "--log-file=" + log.name, binary]
    pid, master = pty.fork()
    if pid == 0:
        # The child's terminal: 80 x 25, as the screens are laid out.
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.execve(valgrind, command, {"TERM": "xterm-256color", "PATH": os.environ.get("PATH", "")})

    output = bytearray()
    seen = 0  # output before this offset has been matched already

    def read(timeout):
        ready, _, _ = select.select([master], [], [], timeout)
        if not ready:
            return True
        try:
            chunk = os.read(master, 65536)
        except OSError:
            return False
        if not chunk:
            return False
        output.extend(chunk)
        return True

    def wait_for(text, timeout=120):
        nonlocal seen
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = output.find(text, seen)
            if found >= 0:
                seen = found + len(text)
                return
            if not read(0.2):
                break
        raise SystemExit("FAIL: %r did not appear; the output ends with %r" % (text, bytes(output[-400:])))

    try:
        # Single words: the screen is drawn by changed cells, so blanks between
        # words on an empty row are not written.
        for expected, keys in [(b"ABOVE", b"4"), (b"VOLTAGE", b"1000\r"), (b"uF", b"1\r"),
                               (b"JOULES", b" "), (b"ABOVE", b"0")]:
            wait_for(expected)
            os.write(master, keys)
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline and read(0.2):
            pass
        _, status = os.waitpid(pid, 0)
    finally:
        os.close(master)
    with open(log.name) as f:
        report = f.read()
    os.unlink(log.name)
    print(report, end="")
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        print("FAIL: exit status %d (99: memcheck found errors)" % code)
        return 1
    print("memcheck: no errors, no leaks; the calculation ran in the terminal to its normal end")
    return 0


sys.exit(main())
