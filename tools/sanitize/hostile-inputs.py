#!/usr/bin/env python3
"""Writes the hostile inputs the sanitized renders read into the folder given: audio holding
NaN, infinities, huge and denormal samples, damaged WAV files and states, and an SFZ file with
broken and out-of-range opcodes."""
import math
import os
import random
import struct
import sys


def wav(path, samples, channels=2, rate=48000, fmt=3, bits=32, data_size=None):
    frames = b"".join(struct.pack("<f", s) for s in samples) if fmt == 3 else samples
    size = len(frames) if data_size is None else data_size
    header = b"RIFF" + struct.pack("<I", 36 + size) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, fmt, channels, rate, rate * channels * bits // 8, channels * bits // 8, bits)
    header += b"data" + struct.pack("<I", size)
    with open(path, "wb") as f:
        f.write(header + frames)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(7)

    tone = [0.5 * math.sin(2 * math.pi * 220 * (i // 2) / 48000) for i in range(2 * 48000)]
    for at, value in ((4800, float("nan")), (9600, float("inf")), (14400, float("-inf")), (19200, 1e38), (24000, -1e38)):
        tone[at] = tone[at + 1] = value
    for i in range(28800, 33600):
        tone[i] = 1e-40
    wav(os.path.join(folder, "hostile.wav"), tone)

    whole = os.path.join(folder, "hostile.wav")
    data = open(whole, "rb").read()
    with open(os.path.join(folder, "damaged-truncated.wav"), "wb") as f:
        f.write(data[:61])
    wav(os.path.join(folder, "damaged-huge-chunk.wav"), tone[:64], data_size=0x7ffffff0)
    wav(os.path.join(folder, "damaged-float16.wav"), bytes(rng.getrandbits(8) for _ in range(4096)), fmt=3, bits=16)
    wav(os.path.join(folder, "damaged-zero-channels.wav"), tone[:64], channels=0)
    with open(os.path.join(folder, "damaged-noise.bin"), "wb") as f:
        f.write(bytes(rng.getrandbits(8) for _ in range(8192)))

    with open(os.path.join(folder, "broken.sfz"), "w") as f:
        f.write("<control> default_path=../../../../nowhere/\n"
                "<group> lokey=200 hikey=-5 pitch_keycenter=999 volume=1e30 tune=nan\n"
                "<region> sample=missing.wav ampeg_attack=-1 loop_start=99999999 loop_end=-4\n"
                "<region> sample=hostile.wav offset=-100 end=1e12 lovel=127 hivel=0\n"
                "<region> sample=damaged-truncated.wav\n"
                "<region sample=\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
