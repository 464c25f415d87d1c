"""MP3 files for the sanitized runs: encoded from a WAV by lame (Debian's lame, installed by
tools/install-deps.sh), walked frame by frame, and damaged where a decoder is hurt: bits
flipped in the audio, frames cut short, junk (some of it sync-like) between frames, a Xing or
Info header that counts billions of frames, a frame header repeated without its frame."""
import shutil
import struct
import subprocess
import tempfile

# Kilobits per second by bit-rate index: MPEG-1 layers I, II, III, then MPEG-2 and 2.5.
_KBPS = {
    (1, 1): [0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448],
    (1, 2): [0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384],
    (1, 3): [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
    (2, 1): [0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256],
    (2, 2): [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
    (2, 3): [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
}


def encode(wav_bytes, options=("-b", "128")):
    """The WAV encoded by lame with those options (into a file, so that lame can write its
    Info header's counts when it is done)."""
    if shutil.which("lame") is None:
        raise SystemExit("lame not found: install it (bash tools/install-deps.sh)")
    with tempfile.NamedTemporaryFile(suffix=".mp3") as mp3:
        subprocess.run(["lame", "--quiet", *options, "-", mp3.name], input=wav_bytes, check=True)
        return mp3.read()


def id3v2_tag(body, claimed=None):
    """An ID3v2.4 tag around body, whose size field says claimed bytes (the body's own size
    unless told)."""
    size = len(body) if claimed is None else claimed
    return b"ID3\x04\x00\x00" + bytes((size >> shift) & 0x7f for shift in (21, 14, 7, 0)) + body


def frame_length(header):
    """The bytes of the frame that the four-byte header begins, 0 for free format, or None
    when the bytes are no frame header."""
    if len(header) < 4 or header[0] != 0xff or header[1] & 0xe0 != 0xe0:
        return None
    version_bits, layer_bits = (header[1] >> 3) & 3, (header[1] >> 1) & 3
    bitrate_index, rate_index = header[2] >> 4, (header[2] >> 2) & 3
    if version_bits == 1 or layer_bits == 0 or bitrate_index == 15 or rate_index == 3:
        return None
    version = 1 if version_bits == 3 else 2
    layer = 4 - layer_bits
    rate = [44100, 48000, 32000][rate_index] >> (0 if version_bits == 3 else 1 if version_bits == 2 else 2)
    bits_per_second = 1000 * _KBPS[(version, layer)][bitrate_index]
    padding = (header[2] >> 1) & 1
    if bits_per_second == 0:
        return 0
    if layer == 1:
        return (12 * bits_per_second // rate + padding) * 4
    return (72 if layer == 3 and version == 2 else 144) * bits_per_second // rate + padding


def frames(data):
    """(start, length) of each whole frame after the ID3v2 tag, as far as they follow on."""
    at = 0
    if data[:3] == b"ID3" and len(data) >= 10:
        at = 10 + sum((data[6 + i] & 0x7f) << (21 - 7 * i) for i in range(4))
    found = []
    while at + 4 <= len(data):
        length = frame_length(data[at:at + 4])
        if not length or at + length > len(data):
            break
        found.append((at, length))
        at += length
    return found


def with_frame_count(data, count):
    """The Xing or Info header of the first frame counting that many frames."""
    data = bytearray(data)
    start, length = frames(data)[0]
    for name in (b"Xing", b"Info"):
        at = data.find(name, start, start + length)
        if at >= 0 and struct.unpack(">I", data[at + 4:at + 8])[0] & 1:
            data[at + 8:at + 12] = struct.pack(">I", count & 0xffffffff)
            return bytes(data)
    raise ValueError("no Xing or Info header with a frame count")


def with_bits_flipped(data, rng, count=200):
    """Bits flipped at random in the frames after the first (its headers included)."""
    data = bytearray(data)
    first = frames(data)[1][0]
    for _ in range(count):
        data[rng.randrange(first, len(data))] ^= 1 << rng.randrange(8)
    return bytes(data)


def with_frames_cut_short(data, rng):
    """Every frame after the first with up to half of its end cut off."""
    found = frames(data)
    out = bytearray(data[:found[1][0]])
    for start, length in found[1:]:
        out += data[start:start + length - rng.randint(1, length // 2)]
    return bytes(out + data[found[-1][0] + found[-1][1]:])


def with_junk_between_frames(data, rng):
    """Junk between frames from the second on (so that the file still begins as MP3): random
    bytes, sync words, and headers of other rates and layers without their frames."""
    found = frames(data)
    out = bytearray(data[:found[0][0]])
    for index, (start, length) in enumerate(found):
        out += data[start:start + length]
        kind = rng.randrange(4) if index > 0 else 3
        if kind == 0:
            out += bytes(rng.getrandbits(8) for _ in range(rng.randint(1, 300)))
        elif kind == 1:
            out += b"\xff\xfb" * rng.randint(1, 40)
        elif kind == 2:
            out += bytes([0xff, rng.choice([0xe2, 0xf3, 0xfd, 0xff]), rng.getrandbits(8), rng.getrandbits(8)]) * rng.randint(1, 8)
    return bytes(out + data[found[-1][0] + found[-1][1]:])


def with_header_repeated(data, times):
    """The tag and first frame, then the second frame's header alone, that many times."""
    found = frames(data)
    start = found[1][0]
    return bytes(data[:start]) + bytes(data[start:start + 4]) * times


def mutate(data, rng):
    """One of the damages above, at random."""
    kind = rng.randrange(5)
    if kind == 0:
        return with_bits_flipped(data, rng, count=rng.randint(1, 400))
    if kind == 1:
        return with_frames_cut_short(data, rng)
    if kind == 2:
        return with_junk_between_frames(data, rng)
    if kind == 3:
        return with_frame_count(data, rng.choice([0, 1, 2, 0x7fffffff, 0xb2d05e00, 0xffffffff, rng.getrandbits(32)]))
    return with_header_repeated(data, rng.randint(1, 5000))
