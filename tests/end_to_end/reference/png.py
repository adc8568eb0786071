"""A minimal PNG reader for the program's pictures: indexed or grey, 4 or 8 bits, no interlace."""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
INDEXED = 3
GREY = 0
HIGH_NIBBLE = bytes(value >> 4 for value in range(256))
LOW_NIBBLE = bytes(value & 0x0F for value in range(256))


class PngError(ValueError):
    pass


class Picture:
    def __init__(self, width, height, pixels, palette):
        self.width = width
        self.height = height
        self.pixels = pixels      # one byte per pixel, row after row
        self.palette = palette    # [(red, green, blue)], empty for grey pictures


def _chunks(data):
    if not data.startswith(SIGNATURE):
        raise PngError("not a PNG file")
    at = len(SIGNATURE)
    while at < len(data):
        if at + 8 > len(data):
            raise PngError("truncated chunk header")
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        crc = data[at + 8 + length:at + 12 + length]
        if len(body) != length or len(crc) != 4:
            raise PngError("truncated %r chunk" % kind)
        if zlib.crc32(kind + body) != struct.unpack(">I", crc)[0]:
            raise PngError("bad CRC in %r chunk" % kind)
        yield kind, body
        at += 12 + length
        if kind == b"IEND":
            return
    raise PngError("no IEND chunk")


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(raw, height, stride):
    """The scanlines with their filters undone; filters work on whole bytes (1 byte back)."""
    rows = []
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        if len(line) != stride:
            raise PngError("image data too short")
        if kind == 1:
            for i in range(1, stride):
                line[i] = (line[i] + line[i - 1]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - 1] if i else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = line[i - 1] if i else 0
                up_left = previous[i - 1] if i else 0
                line[i] = (line[i] + _paeth(left, previous[i], up_left)) & 0xFF
        elif kind != 0:
            raise PngError("unknown filter %d" % kind)
        rows.append(line)
        previous = line
    if at != len(raw):
        raise PngError("image data too long")
    return rows


def read_png(path):
    with open(path, "rb") as stream:
        data = stream.read()
    header = None
    palette = []
    compressed = bytearray()
    for kind, body in _chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            compressed += body
    if header is None:
        raise PngError("no IHDR chunk")
    width, height, depth, colour_type, compression, filtering, interlace = header
    if colour_type not in (INDEXED, GREY) or depth not in (4, 8):
        raise PngError("colour type %d at depth %d is not read here" % (colour_type, depth))
    if compression != 0 or filtering != 0 or interlace != 0:
        raise PngError("unsupported compression, filter method or interlace")
    stride = (width * depth + 7) // 8
    rows = _unfilter(zlib.decompress(bytes(compressed)), height, stride)
    pixels = bytearray(width * height)
    for y, line in enumerate(rows):
        base = y * width
        if depth == 8:
            pixels[base:base + width] = line
        else:
            # Two pixels a byte, the left one in the high nibble.
            row = bytearray(stride * 2)
            row[0::2] = line.translate(HIGH_NIBBLE)
            row[1::2] = line.translate(LOW_NIBBLE)
            pixels[base:base + width] = row[:width]
    if colour_type == INDEXED and any(value >= len(palette) for value in pixels):
        raise PngError("a pixel beyond the palette")
    return Picture(width, height, bytes(pixels), palette)
