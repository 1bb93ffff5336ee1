#!/usr/bin/env python3
# Walks a MIDI program list file ("tqmp") cell by cell and prints what it holds, one line:
# cells, file size / 4, header, list version, list name, slot count and the filled slots.
import struct
import sys

data = open(sys.argv[1], "rb").read()
pos = 0


def cell(fmt="<i"):
    global pos
    value = struct.unpack_from(fmt, data, pos)[0]
    pos += 4
    return value


def text():
    global pos
    n = cell()
    s = data[pos:pos + n].decode("latin-1")
    pos += (n + 3) // 4 * 4
    return s


out = []
out.append("cells %d quarter %d" % (cell(), len(data) // 4))
out.append("version %d tempo %g rate %g magic %d" % (cell(), cell("<f"), cell("<f"), cell()))
out.append("list %d name %s" % (cell(), text()))
filled = []
for slot in range(128):
    flag = cell()
    if flag == 1:
        name = text()
        n = cell()
        body = data[pos:pos + 4 * n]
        pos += 4 * n
        filled.append("%d:%s:%d:%d" % (slot, name, n, struct.unpack_from("<i", body, 16)[0] if n > 4 else -1))
    elif flag != 0:
        out.append("bad flag %d at slot %d" % (flag, slot))
out.append("slots 128 filled " + ",".join(filled))
out.append("rest %d" % (len(data) - pos))
print(" | ".join(out))
