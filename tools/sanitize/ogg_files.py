"""Ogg Vorbis files for the sanitized runs: encoded from a WAV by oggenc (Debian's vorbis-tools,
installed by tools/install-deps.sh), then damaged where a decoder is hurt, with each page's
checksum made right again so that the damage reaches the decoder instead of being dropped with
its page."""
import os
import shutil
import struct
import subprocess
import tempfile


def _crc_table():
    table = []
    for i in range(256):
        r = i << 24
        for _ in range(8):
            r = ((r << 1) ^ 0x04c11db7) & 0xffffffff if r & 0x80000000 else (r << 1) & 0xffffffff
        table.append(r)
    return table


_TABLE = _crc_table()


def _crc(data):
    c = 0
    for b in data:
        c = ((c << 8) & 0xffffffff) ^ _TABLE[((c >> 24) & 0xff) ^ b]
    return c


def encode(wav_bytes, serial, quality=0):
    """The WAV encoded as Ogg Vorbis with that stream serial number."""
    if shutil.which("oggenc") is None:
        raise SystemExit("oggenc not found: install vorbis-tools (bash tools/install-deps.sh)")
    with tempfile.TemporaryDirectory() as folder:
        wav, ogg = os.path.join(folder, "in.wav"), os.path.join(folder, "out.ogg")
        with open(wav, "wb") as f:
            f.write(wav_bytes)
        subprocess.run(["oggenc", "-Q", "-q", str(quality), "--serial", str(serial), "-o", ogg, wav],
                       stderr=subprocess.DEVNULL, check=True)
        with open(ogg, "rb") as f:
            return f.read()


def pages(data):
    """(start, header bytes, body bytes) of each page, in order, as far as the file holds them."""
    found, at = [], 0
    while at + 27 <= len(data):
        if data[at:at + 4] != b"OggS":
            at = data.find(b"OggS", at + 1)
            if at < 0:
                break
            continue
        header = 27 + data[at + 26]
        body = sum(data[at + 27: at + header])
        if at + header + body > len(data):
            break
        found.append((at, header, body))
        at += header + body
    return found


def fix_checksums(data):
    data = bytearray(data)
    for at, header, body in pages(data):
        data[at + 22: at + 26] = bytes(4)
        data[at + 22: at + 26] = struct.pack("<I", _crc(data[at: at + header + body]))
    return bytes(data)


def with_broken_codebook(data):
    """The first codebook of the first setup header with its first codeword one bit longer or
    shorter: its lengths no longer make a complete code, which libvorbis refuses only when it
    first decodes, then decodes with anyway."""
    data = bytearray(data)
    setup = data.find(b"\x05vorbis")
    bit = lambda n: (data[setup + n // 8] >> (n % 8)) & 1
    ordered, sparse = bit(128), bit(129)
    if ordered:
        raise ValueError("the first codebook is stored in length order")
    at = 130
    while sparse and not bit(at):
        at += 1
    at += sparse   # past the used flag: the length's lowest bit
    data[setup + at // 8] ^= 1 << (at % 8)
    return fix_checksums(data)


def with_serial_on_last_page(data, serial):
    """The last page carries another stream's serial number."""
    data = bytearray(data)
    at = pages(data)[-1][0]
    data[at + 14: at + 18] = struct.pack("<I", serial)
    return fix_checksums(data)


def mutate(data, rng):
    """Damage a download can have, inside pages whose checksums still hold: bytes of the headers
    (mostly the setup header, whose codebooks make most of it) and of the audio changed, and the
    fields of a page header (flags, position, serial, sequence) changed, mostly on the last pages."""
    data = bytearray(data)
    found = pages(data)
    setup = data.find(b"\x05vorbis")
    for _ in range(rng.randint(1, 4)):
        kind = rng.randrange(4)
        if kind <= 1 and setup >= 0:
            end = next((at + header + body for at, header, body in found if at <= setup < at + header + body), len(data))
            at = rng.randrange(setup + 7, end)
            data[at] = rng.getrandbits(8) if kind == 0 else data[at] ^ (1 << rng.randrange(8))
        elif kind == 2:
            at, header, body = rng.choice(found)
            if body:
                data[at + header + rng.randrange(body)] = rng.getrandbits(8)
        else:
            at, header, body = rng.choice(found[-2:] if rng.random() < 0.6 else found)
            data[at + rng.choice([5, 6, 10, 13, 14, 17, 18, 21])] = rng.getrandbits(8)
    return fix_checksums(data)
