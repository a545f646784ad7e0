#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (corpus/<target>/): a few inputs
per target that reach its main paths. Run again after changing an input
format; libFuzzer grows its own corpora from these."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    directory = os.path.join(HERE, "corpus", target)
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


def parse_number():
    texts = {
        "fixed": b"273.15", "blanks": b" - 1 2.5 e 1", "hex": b"&H1F !", "overflow": b"1E39",
        "twenty_digits": b"12345678901234567899", "comma": b"1,5", "two_points": b"..5",
        "negative_zero": b"-1E-400", "subnormal": b"4.9406564584124654E-324", "integral": b"12%",
        "long_integral": b"3000000000&", "currency": b"1.5@", "hex_negative": b"&H-FFFF8000",
        "d_exponent": b"1D3", "unit": b"2e3k", "huge_exponent": b"1E99999", "octal": b"&17",
        "window": b"1" * 300 + b"E-290", "empty": b"",
    }
    for name, text in texts.items():
        write("parse_number", name, b"\0" + text)
    write("parse_number", "start_inside", b"\x03ab 17.5x")


def format_number():
    floats = [0.0, -0.0, 12.5, 0.5, -17.77778, 273.15, 1234.5678, 1234567.0, 12345678.0,
              1e7, 0.0125, 0.001, 0.1234567, 0.01234567, 1e-7, 1.5e-7, 1e-8, 0.01,
              3.4028235e38, 9999999.0]
    write("format_number", "examples", b"".join(struct.pack("<f", f) for f in floats))
    bits = [0x00000001, 0x007FFFFF, 0x00800000, 0x7F7FFFFF, 0xFF7FFFFF, 0x7F800000, 0xFF800000,
            0x7FC00000, 0xFFC00000, 0x7F800001, 0xFFC00001]
    write("format_number", "edges", b"".join(struct.pack("<I", b) for b in bits))


def decoder_input(*steps):
    """Steps: bytes to feed (split in pieces of at most 16), ("wait", ms) or "report"."""
    data = b"\0"
    for step in steps:
        if step == "report":
            data += bytes([0xFF])
        elif isinstance(step, tuple):
            data += bytes([step[1] << 2 | 3])
        else:
            for i in range(0, len(step), 16):
                piece = step[i:i + 16]
                data += bytes([(len(piece) - 1) << 2]) + piece
    return data


def key_decoder():
    write("key_decoder", "arrows", decoder_input(b"\x1b[A\x1b[B\x1bOD\x1b[1;5C"))
    write("key_decoder", "lone_escape", decoder_input(b"\x1b", ("wait", 30), b"a\x1b", ("wait", 30)))
    write("key_decoder", "cursor_report", decoder_input("report", b"\x1b[12;40R\x1b[1;5R"))
    write("key_decoder", "paste", decoder_input(b"\x1b[200~12\r\x1b[A\t\xc3\xa9\x1b[201~x"))
    write("key_decoder", "kitty", decoder_input(b"\x1b[?1u\x1b[57362u\x1b[57361;5u\x1b[97;3u"))
    write("key_decoder", "overlong", decoder_input(b"\x1b[" + b"1;" * 60 + b"A" + b"z"))
    write("key_decoder", "utf8", decoder_input(b"\xe2\x94\x80\xc2\x80\x02\xc3", ("wait", 40), b"\xff\x7f\x08"))
    write("key_decoder", "unfinished_paste", decoder_input(b"\x1b[200~abc", ("wait", 60)))


def line_editor(flags, row, column, keys):
    return bytes([flags, row, column]) + keys


def line_editor_seeds():
    left, right, home, insert, delete, up = (b"\xff" + bytes([c]) for c in (75, 77, 71, 82, 83, 72))
    seeds = {
        "number": line_editor(0, 9, 36, b"12\r"),
        "edits": line_editor(0, 9, 36, b"abc" + left + b"X" + insert + b"Y" + home + delete + right * 3 + b"\r"),
        "type_ahead": line_editor(0, 9, 36, b"1234567890" * 3 + b"\x08\x08\t\x1bxyz\r"),
        "full_line": line_editor(0, 20, 10, b"z" * 300 + b"\xfe" + b"\r"),
        "break": line_editor(0, 5, 5, b"abc" + left + b"\x03"),
        "ctrl_break": line_editor(0, 5, 5, b"abc\xfe" + b"\xff\x00"),
        "pause": line_editor(0, 5, 5, b"ab\xfdq\xfecd\r"),
        "pause_insert": line_editor(0, 5, 5, b"ab\xfd" + insert + b"\xfe" + insert + b"qr\r"),
        "byte_stream": line_editor(1, 9, 36, b"4\n1000\r1\x00\x1b\r"),
        "past_right_edge": line_editor(0, 23, 80, b"w" * 170 + b"\xfe" + up + b"\x14\x14\r"),
        "end_of_keys": line_editor(0, 23, 70, b"a" * 40 + b"\xfe" + b"\x02\x06\x05"),
        "two_lines": line_editor(0, 9, 36, b"1\r2\xfe3\r"),
    }
    for name, data in seeds.items():
        write("line_editor", name, data)


def text_screen():
    def op(code, *args):
        return bytes([code]) + b"".join(struct.pack("<h", a) for a in args)

    def text_op(code, text):
        return bytes([code, len(text)]) + text

    write("text_screen", "layout", b"\x00" + op(0) + op(1, 15) + op(2, 10, 10) + text_op(4, b"ENTER VOLTAGE :")
          + op(8, 40) + text_op(6, b"x" * 100) + op(7) + op(14) + op(3, 25, 1, 1) + text_op(5, b"edge"))
    write("text_screen", "bad_arguments", b"\x30" + op(1, 32) + op(1, -1) + op(2, 0, 1) + op(2, 25, 81)
          + op(3, 1, 1, 2) + op(2, 256, 1) + op(9, -1) + b"\x00" + op(8, -32768) + op(11, 30000, -5))
    write("text_screen", "stream", b"\x01" + text_op(4, b"printed\ttext") + op(15) + text_op(16, b"copy")
          + op(9, 200) + b"\x01*" + op(10) + b"\x07" + op(10) + b"\x0d" + op(12) + b"\x02" + op(13))


parse_number()
format_number()
key_decoder()
line_editor_seeds()
text_screen()
