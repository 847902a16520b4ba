"""Writes LZH members byte by byte, at header levels 0 to 3, with any
extended headers: for crafted archives in tests and for fixtures no Debian
tool writes (level 3, LArc methods, UTF-16 names, Unix modes, links)."""
import calendar
import struct


def crc16(data, crc=0):
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ (0xA001 if crc & 1 else 0)
    return crc


STAMP = (2001, 2, 3, 4, 5, 6)  # UTC


def dos_stamp(stamp=STAMP):
    y, mo, d, h, mi, s = stamp
    return (((y - 1980) << 9 | mo << 5 | d) << 16) | (h << 11 | mi << 5 | s // 2)


def unix_stamp(stamp=STAMP):
    return calendar.timegm(tuple(stamp) + (0, 0, 0))


def _b(x):
    return x.encode() if isinstance(x, str) else bytes(x)


def member(name, packed, orig=None, crc=None, method=b"-lh0-", level=0, exts=(),
           attr=0x20, os_id=b"U", stamp=STAMP, header_crc=True, data_crc_of=None,
           packed_size=None, pad=None):
    """One member: header and packed data.

    name      the name in the base header (levels 0 and 1); at levels 2 and
              3 it is written as extended header 0x01 when not empty
    packed    the packed data as stored
    orig      original size (default: len(packed))
    crc       CRC-16 of the original data (default: of data_crc_of or packed)
    exts      extended headers, (type, bytes) pairs, in order
    header_crc  levels 2 and 3: add extended header 0x00 with the right CRC
              (an int writes that value instead)
    packed_size overrides the packed-size field
    pad       levels 2 and 3: force (True) or forbid (False) a padding byte;
              by default one is added when the size's low byte would be 0
    """
    name, packed, method = _b(name), _b(packed), _b(method)
    orig = len(packed) if orig is None else orig
    if crc is None:
        crc = crc16(packed if data_crc_of is None else _b(data_crc_of))
    exts = [(t, _b(d)) for t, d in exts]
    if level in (0, 1):
        return _member01(name, packed, orig, crc, method, level, exts, attr, os_id, stamp,
                         packed_size)
    if name:
        exts = [(0x01, name)] + exts
    width = 2 if level == 2 else 4
    crc_at = None
    if header_crc is not False:
        exts = [(0x00, b"\0\0")] + exts
    blocks = []
    for i, (t, d) in enumerate(exts):
        blocks.append(bytes([t]) + d)
    sizes = [len(b) + width for b in blocks]
    fixed = 26 if level == 2 else 32
    total = fixed + sum(sizes)
    padding = b""
    if pad is True or (pad is None and level == 2 and total & 0xFF == 0):
        padding = b"\0"
        total += 1
    psize = len(packed) if packed_size is None else packed_size
    head = method + struct.pack("<IIIBBHB", psize & 0xFFFFFFFF, orig & 0xFFFFFFFF,
                                unix_stamp(stamp), attr, level, crc, os_id[0])
    if level == 2:
        out = struct.pack("<H", total) + head + struct.pack("<H", sizes[0] if sizes else 0)
    else:
        out = struct.pack("<H", 4) + head + struct.pack("<II", total, sizes[0] if sizes else 0)
    pack = "<H" if level == 2 else "<I"
    for i, b in enumerate(blocks):
        if b[0] == 0x00 and crc_at is None and header_crc is not False:
            crc_at = len(out) + 1
        out += b + struct.pack(pack, sizes[i + 1] if i + 1 < len(blocks) else 0)
    out += padding
    out = bytearray(out)
    if crc_at is not None:
        value = crc16(bytes(out)) if header_crc is True else header_crc
        out[crc_at:crc_at + 2] = struct.pack("<H", value)
    return bytes(out) + packed


def _member01(name, packed, orig, crc, method, level, exts, attr, os_id, stamp, packed_size):
    blocks = [bytes([t]) + d for t, d in exts]
    sizes = [len(b) + 2 for b in blocks]
    psize = (len(packed) if packed_size is None else packed_size) + sum(sizes)
    body = method + struct.pack("<IIIBBB", psize & 0xFFFFFFFF, orig & 0xFFFFFFFF,
                                dos_stamp(stamp), attr, level, len(name))
    body += name + struct.pack("<H", crc)
    if level == 1:
        body += os_id[:1] + struct.pack("<H", sizes[0] if sizes else 0)
    out = bytes([len(body), sum(body) & 0xFF]) + body
    for i, b in enumerate(blocks):
        out += b + struct.pack("<H", sizes[i + 1] if i + 1 < len(blocks) else 0)
    return out + packed


def archive(*members_):
    return b"".join(members_) + b"\0"


def utf16(text):
    return text.encode("utf-16-le")
