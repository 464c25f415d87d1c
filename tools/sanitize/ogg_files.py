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


def _bits(data):
    return [(data[i >> 3] >> (i & 7)) & 1 for i in range(len(data) * 8)]


def _read(bits, at, n):
    return sum(bits[at + i] << i for i in range(n)), at + n


def _field(value, n):
    return [(value >> i) & 1 for i in range(n)]


def _codebooks_end(bits):
    """Where the codebooks of a setup header end (its time domain count follows)."""
    count, at = _read(bits, 56, 8)
    for _ in range(count + 1):
        dimensions, at = _read(bits, at + 24, 16)
        entries, at = _read(bits, at, 24)
        ordered, at = _read(bits, at, 1)
        if not ordered:
            sparse, at = _read(bits, at, 1)
            for _ in range(entries):
                used, at = _read(bits, at, 1) if sparse else (1, at)
                at += 5 * used
        else:
            at, entry = at + 5, 0
            while entry < entries:
                run, at = _read(bits, at, (entries - entry).bit_length())
                entry += run
        lookup, at = _read(bits, at, 4)
        if lookup in (1, 2):
            value_bits, at = _read(bits, at + 64, 4)
            values = entries * dimensions
            if lookup == 1:
                values = 1
                while (values + 1) ** dimensions <= entries:
                    values += 1
            at += 1 + values * (value_bits + 1)
    return at


def with_codebook_added(data, bits):
    """The first setup header with a codebook added that no floor or residue uses: 2^bits entries
    all that many bits long, a dozen bytes (the lengths come as one run). libvorbis sorts a
    codebook's codewords in arrays on the stack, twelve bytes an entry: with 2^20 entries the
    stack overflows on the first read. The comment and setup headers are laid out anew on the
    second page, and the audio's pages numbered on from it."""
    found = pages(data)
    packets, current, after = [], b"", None
    for number, (at, header, body) in enumerate(found[1:], 1):
        offset = at + header
        for size in data[at + 27: at + header]:
            current += data[offset: offset + size]
            offset += size
            if size < 255:
                packets.append(current)
                current = b""
        if len(packets) == 2:
            after = number + 1
            break
    comment, setup = packets
    old = _bits(setup)
    end = _codebooks_end(old)
    count, _ = _read(old, 56, 8)
    new = (old[:56] + _field(count + 1, 8) + old[64:end] + _field(0x564342, 24) + _field(1, 16) + _field(1 << bits, 24)
           + _field(1, 1) + _field(bits - 1, 5) + _field(1 << bits, bits + 1) + _field(0, 4) + old[end:])
    setup = bytes(sum(b << i for i, b in enumerate(new[n: n + 8])) for n in range(0, len(new), 8))
    lacing = b"".join(bytes([255] * (len(p) // 255) + [len(p) % 255]) for p in (comment, setup))
    at = found[1][0]
    out = bytearray(data[:at + 26] + bytes([len(lacing)]) + lacing + comment + setup)
    for start, header, body in found[after:]:
        page = bytearray(data[start: start + header + body])
        sequence = struct.unpack_from("<I", page, 18)[0] - (after - 2)
        page[18:22] = struct.pack("<I", sequence)
        out += page
    return fix_checksums(bytes(out))


def headers_only(data):
    """The pages up to the one that ends the first setup header: a stream of headers, no audio."""
    found = pages(data)
    setup = data.find(b"\x05vorbis")
    index = max(i for i, (at, header, body) in enumerate(found) if at <= setup)
    # A page whose last segment is whole (255 bytes) goes on with the packet on the next.
    while index + 1 < len(found) and data[found[index][0] + found[index][1] - 1] == 255:
        index += 1
    at, header, body = found[index]
    return data[:at + header + body]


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
