"""Reads and writes small 8-bit PNG pictures as rows of (r, g, b, a) tuples, without libraries.

Enough for the image strips: the icon theme's 16-pixel pictures are 8-bit RGBA, and the pictures
we draw are written the same way. Grey, grey-with-alpha and RGB pictures are read as well.
"""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read(path):
    """The picture as a list of rows of RGBA tuples; ValueError for what it cannot read."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(SIGNATURE):
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    if not header:
        raise ValueError(f"{path}: no header")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in CHANNELS or interlace:
        raise ValueError(f"{path}: only 8-bit pictures without interlacing are read")
    n = CHANNELS[colour]
    raw = zlib.decompress(idat)
    stride = width * n
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - n] if i >= n else 0
            b = prev[i]
            c = prev[i - n] if i >= n else 0
            line[i] = (line[i] + (0, a, b, (a + b) // 2, _paeth(a, b, c))[kind]) & 0xFF
        prev = line
        pixels = []
        for x in range(width):
            p = line[x * n:(x + 1) * n]
            if n == 1:
                pixels.append((p[0], p[0], p[0], 255))
            elif n == 2:
                pixels.append((p[0], p[0], p[0], p[1]))
            elif n == 3:
                pixels.append((p[0], p[1], p[2], 255))
            else:
                pixels.append(tuple(p))
        rows.append(pixels)
    return rows


def write(path, rows):
    """Writes rows of RGBA tuples as an 8-bit RGBA PNG, byte for byte the same for the same rows."""
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def visible_pixels(rows):
    """How many pixels show: opaque enough to see and not of the strip's mask colour (the top-left
    pixel, when that one is opaque)."""
    corner = rows[0][0]
    mask = corner[:3] if corner[3] == 255 else None
    return sum(1 for row in rows for p in row if p[3] >= 64 and not (mask and p[3] == 255 and p[:3] == mask))
