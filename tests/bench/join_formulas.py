#!/usr/bin/env python3
"""Joins the formulas of each row of a worksheet file into one formula, their
sum, in the first one's cell: a formula longer than a typed entry may be,
as a file can hold. The references must be absolute (whole_run make ...
alike), so that a formula's code means the same in another cell.
Usage: join_formulas.py IN OUT [TERMS]   TERMS: the first TERMS formulas of a
row only (all by default); the others are left out.
e.g. whole_run make seventeen 1024 s.wks alike && join_formulas.py s.wks one17.wks
"""
import struct
import sys

FORMULA, END, OP_ADD, CODE_END = 0x10, 0x01, 0x09, 0x03


def records(data):
    at = 0
    while at + 4 <= len(data):
        op, size = struct.unpack_from("<HH", data, at)
        yield op, data[at + 4:at + 4 + size]
        if op == END:
            return
        at += 4 + size


def main():
    source, target = sys.argv[1], sys.argv[2]
    terms = int(sys.argv[3]) if len(sys.argv) > 3 else None
    out, rows = bytearray(), {}
    with open(source, "rb") as f:
        data = f.read()
    for op, body in records(data):
        if op == END:
            break
        if op == FORMULA:
            # format, column, row, value, code length, code
            col, row = struct.unpack_from("<HH", body, 1)
            rows.setdefault(row, []).append((col, body))
            continue
        out += struct.pack("<HH", op, len(body)) + body
    for row in sorted(rows):
        cells = sorted(rows[row])[:terms]
        codes = [body[15:15 + struct.unpack_from("<H", body, 13)[0] - 1] for _, body in cells]
        code = codes[0] + b"".join(c + bytes([OP_ADD]) for c in codes[1:]) + bytes([CODE_END])
        body = cells[0][1][:13] + struct.pack("<H", len(code)) + code
        out += struct.pack("<HH", FORMULA, len(body)) + body
    out += struct.pack("<HH", END, 0)
    with open(target, "wb") as f:
        f.write(out)


main()
