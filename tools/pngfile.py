"""Writes an 8-bit RGBA PNG from a pixel function, for the tools that draw the game's atlases."""
import struct
import zlib


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_rgba(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), y counted from the top row."""
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))
    png = (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
           _chunk(b"IDAT", zlib.compress(rows, 9)) + _chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)
