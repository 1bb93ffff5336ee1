#!/usr/bin/env python3
"""Walks a plain preset file by its records and checks header, body cells and tail markers.

Prints one summary line; exits 1 with the reason when the file does not have the expected layout."""
import struct
import sys


def walk(path):
    data = open(path, "rb").read()
    if len(data) % 4:
        return "size not a whole number of cells"
    cells = struct.unpack("<%di" % (len(data) // 4), data)
    size, version, magic = cells[0], cells[1], cells[4]
    tempo, rate = struct.unpack("<2f", data[8:16])
    if size * 4 != len(data) or magic != 26101977:
        return "bad header %r" % (cells[:5],)
    if cells[5:9] != (5, 2, 9, 210920):
        return "bad body cells %r" % (cells[5:9],)
    i, records, plain, owner_cells = 9, 0, 0, 0
    while cells[i] != -1:
        n = cells[i + 1]
        if n < 1 or i + 2 + n > size:
            return "record at %d runs past the end" % i
        if n == 1:
            plain += 1
        elif cells[i + 2] != 11223344 or cells[i + 3] != n - 2:
            return "array record at %d malformed" % i
        else:
            owner_cells += 2 + n
        records += 1
        i += 2 + n
    record_cells = i - 9
    i += 1
    controllers = 0
    while cells[i] != -3:
        i += 1
        while cells[i] != -2:
            i += 2
        i += 1
        controllers += 1
    if cells[i + 1] != 1:
        return "no name"
    length = cells[i + 2]
    name = data[(i + 3) * 4:(i + 3) * 4 + length].decode()
    j = i + 3 + (length + 3) // 4
    tv, program, bank, pressure = cells[j:j + 4]
    j += 4 + 2 * pressure
    if tv != 22 or cells[j:] != (-4, 0, 0, 2620001):
        return "bad trailer %r" % (cells[j - 4:],)
    tail = size - (9 + record_cells + 1)
    return ("cells %d version %d tempo %g rate %g records %d (%d plain, %d cells, %d owner cells) "
            "tail %d name %s controllers %d program %d bank %d"
            % (size, version, tempo, rate, records, plain, record_cells, owner_cells, tail, name,
               controllers, program, bank))


if __name__ == "__main__":
    result = walk(sys.argv[1])
    print(result)
    sys.exit(0 if result.startswith("cells ") else 1)
