#!/usr/bin/env python3
"""Fuzzes lumenara-render with damaged files of every kind it reads: SFZ texts (their bytes
and their samples' headers), clips, inputs, states and presets. Each is a valid file made here
(or written by the renderer itself) with random damage: bytes changed, boundary values written
over header fields, pieces cut out, repeated or inserted. Every run must end by itself within
the time limit, under the memory limit and without a signal or a sanitizer's report; refusing
the file with an error is fine.

Ogg Vorbis files, made by oggenc, are damaged inside pages whose checksums still hold (a damaged
checksum only drops its page) and read as a clip, an input and an SFZ region's sample. So are
MP3 files, made by lame and damaged frame by frame or byte by byte; each of their renders must
also end with its WAV (exit 0) or with a message and no WAV (exit 1).

    fuzz-renders.py RENDER WORK_FOLDER [--rounds N] [--seed S] [--jobs J]

N rounds of each kind (default 20). The environment (the sanitizers' options, the user roots)
is passed on to the renders. Failing files are kept in WORK_FOLDER/failed with the render's
messages; the exit status is the number of failures (at most 100)."""
import argparse
import concurrent.futures
import math
import os
import random
import shutil
import struct
import subprocess
import sys

import mp3_files
import ogg_files

SANITIZER_EXIT = 86
TIME_LIMIT_S = 120
MEMORY_LIMIT_KB = 1024 * 1024


def wav(frames=4800, rate=48000, channels=1):
    data = b"".join(struct.pack("<h", int(8000 * math.sin(0.05 * i))) for i in range(frames * channels))
    body = b"WAVE" + b"fmt " + struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * 2 * channels, 2 * channels, 16)
    body += b"LIST" + struct.pack("<I", 12) + b"INFOIART" + struct.pack("<I", 0)
    body += b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def aiff(frames=4800, rate=48000.0):
    mantissa, exponent = math.frexp(rate)
    comm = struct.pack(">hIh", 1, frames, 16) + struct.pack(">HQ", 16382 + exponent, int(mantissa * 2 ** 64))
    data = b"".join(struct.pack(">h", int(8000 * math.sin(0.05 * i))) for i in range(frames))
    ssnd = struct.pack(">II", 0, 0) + data
    body = b"AIFF" + b"COMM" + struct.pack(">I", len(comm)) + comm + b"SSND" + struct.pack(">I", len(ssnd)) + ssnd
    return b"FORM" + struct.pack(">I", len(body)) + body


def crc8(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = ((crc << 1) ^ 0x07) & 0xff if crc & 0x80 else (crc << 1) & 0xff
    return crc


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x8005) & 0xffff if crc & 0x8000 else (crc << 1) & 0xffff
    return crc


def flac(blocks=3):
    """Mono 16-bit FLAC at 48 kHz of blocks of 4096 samples, each one constant subframe."""
    total = 4096 * blocks
    info = struct.pack(">HH", 4096, 4096) + bytes(6)
    info += ((48000 << 44) | (0 << 41) | (15 << 36) | total).to_bytes(8, "big") + bytes(16)
    out = b"fLaC" + bytes([0x80]) + len(info).to_bytes(3, "big") + info
    for n in range(blocks):
        header = bytes([0xff, 0xf8, (0b1100 << 4) | 0b1010, (0b0000 << 4) | (0b100 << 1), n])
        header += bytes([crc8(header)])
        frame = header + bytes([0x00]) + struct.pack(">h", 1000 * (n + 1))
        out += frame + struct.pack(">H", crc16(frame))
    return out


def ogg_seeds():
    """Mono, stereo (libvorbis divides by its residue's codebook size before it looks whether
    there is anything to decode), and chained files: of the two either way round, of two parts
    that agree, of parts at two rates, and with a part of headers alone."""
    mono = ogg_files.encode(wav(frames=24000), serial=1)
    stereo = ogg_files.encode(wav(frames=24000, channels=2), serial=2)
    stereo_again = ogg_files.encode(wav(frames=12000, channels=2), serial=3)
    stereo_44k = ogg_files.encode(wav(frames=11025, rate=44100, channels=2), serial=4)
    stereo_last = ogg_files.encode(wav(frames=4800, channels=2), serial=5)
    return [mono, stereo, mono + stereo, stereo + mono, stereo + stereo_again, stereo + stereo_44k,
            stereo + ogg_files.headers_only(stereo_again) + stereo_last]


def audio_jobs(folder, kind, data, out):
    """The audio file "damaged.KIND" of those bytes as a clip, an input and an SFZ region's
    sample."""
    audio = os.path.join(folder, "damaged." + kind)
    with open(audio, "wb") as f:
        f.write(data)
    sfz = os.path.join(folder, kind + ".sfz")
    with open(sfz, "w") as f:
        f.write("<region> sample=damaged.%s\n" % kind)
    return [([audio], ["--processor", "Sample Player", "--clip", audio, "--seconds", "1", "-o", "%s.%s-clip.wav" % (out, kind)]),
            ([audio], ["--processor", "Reverb", "--no-midi", "--input", audio, "--tail", "0", "-o", "%s.%s-input.wav" % (out, kind)]),
            ([sfz, audio], ["--sfz", sfz, "--seconds", "1", "-o", "%s.%s-sfz.wav" % (out, kind)])]


def ogg_jobs(folder, seeds, rng, out):
    """A damaged Ogg Vorbis file as a clip, an input and an SFZ region's sample."""
    return audio_jobs(folder, "ogg", ogg_files.mutate(rng.choice(seeds), rng), out)


def mp3_seeds():
    """Stereo at a constant bit rate, joint stereo at a variable one behind an ID3v2 tag, mono
    MPEG-2 (whose frames reach further back into the ones before them) and, for byte damage
    alone, a free-format stream."""
    tag = mp3_files.id3v2_tag(b"TIT2" + struct.pack(">I", 5) + b"\x00\x00\x03tone")
    walked = [mp3_files.encode(wav(frames=24000, channels=2), ("-b", "128", "-m", "s")),
              tag + mp3_files.encode(wav(frames=24000, channels=2), ("-V", "4", "-m", "j")),
              mp3_files.encode(wav(frames=11025, rate=22050), ("-V", "6"))]
    return walked, mp3_files.encode(wav(frames=24000, channels=2), ("--freeformat", "-b", "400"))


def mp3_jobs(folder, seeds, rng, out):
    """A damaged MP3 file as a clip, an input and an SFZ region's sample: each render must end
    with its WAV or with a message."""
    walked, free_format = seeds
    if rng.random() < 0.2:
        data = mutate(free_format, rng, header_bytes=len(free_format))
    else:
        data = mp3_files.mutate(rng.choice(walked), rng)
        if rng.random() < 0.3:
            data = mutate(data, rng, header_bytes=len(data))
    return audio_jobs(folder, "mp3", data, out)


def mutate(data, rng, header_bytes=64):
    """A copy with one to eight kinds of damage, most of them in the header."""
    data = bytearray(data)
    for _ in range(1 if rng.random() < 0.3 else rng.randint(2, 8)):
        kind = rng.randrange(7)
        if not data:
            data = bytearray(rng.getrandbits(8) for _ in range(16))
        at = rng.randrange(min(len(data), header_bytes)) if rng.random() < 0.8 else rng.randrange(len(data))
        if kind == 0:
            data[at] = rng.getrandbits(8)
        elif kind == 1:
            value = rng.choice([0, 1, 0x7f, 0x80, 0xff, 0x7fff, 0x8000, 0xffff, 0x7fffffff, 0x80000000, 0xffffffff])
            data[at:at + 4] = struct.pack("<I", value & 0xffffffff)[: len(data) - at]
        elif kind == 2:
            data[at:at + 4] = struct.pack(">I", rng.getrandbits(32))[: len(data) - at]
        elif kind == 3:
            del data[at: at + rng.randint(1, 64)]
        elif kind == 4:
            data[at:at] = bytes(rng.getrandbits(8) for _ in range(rng.randint(1, 64)))
        elif kind == 5:
            data = data[: rng.randint(0, len(data))]
        else:
            piece = data[at: at + rng.randint(1, 256)]
            data[at:at] = piece * rng.randint(1, 50)
    return bytes(data)


def mutate_text(text, rng):
    """SFZ or XML text with damage a file can have: bytes that are not UTF-8, a mark, lines
    repeated, markup nested, pieces cut."""
    data = bytearray(text)
    for _ in range(rng.randint(1, 6)):
        kind = rng.randrange(6)
        at = rng.randrange(len(data) + 1)
        if kind == 0:
            data[at:at] = bytes(rng.choice([0xf0, 0xc3, 0xe2, 0xff, 0x80, 0x00, 0xef]) for _ in range(rng.randint(1, 4)))
        elif kind == 1:
            data[0:0] = b"\xef\xbb\xbf"
        elif kind == 2:
            line = data[at: at + rng.randint(1, 200)]
            data[at:at] = line * rng.randint(1, 200)
        elif kind == 3:
            depth = rng.choice([10, 300, 30000])
            data[at:at] = b"<a>" * depth + (b"</a>" * depth if rng.random() < 0.5 else b"")
        elif kind == 4:
            del data[at: at + rng.randint(1, 40)]
        else:
            data[at:at] = rng.choice([b"=", b"<", b">", b"\"", b"&", b"&#x", b"<!DOCTYPE a>", b"<![CDATA[", b"//", b"\r"])
    return bytes(data)


def run(render, args, log, result_checked=False):
    """What went wrong with the render, or None. With result_checked it must also end with
    its WAV (the file after -o; exit 0) or with a message and no WAV (exit 1)."""
    output = args[args.index("-o") + 1]
    if os.path.exists(output):
        os.remove(output)
    command = ["/usr/bin/time", "-f", "maxrss %M", "timeout", str(TIME_LIMIT_S), render] + args
    with open(log, "wb") as out:
        rc = subprocess.run(command, stdout=out, stderr=subprocess.STDOUT).returncode
    text = open(log, "rb").read().decode("utf-8", "replace")
    rss = 0
    said = []
    for line in text.splitlines():
        if line.startswith("maxrss "):
            rss = int(line.split()[1])
        elif line.strip():
            said.append(line)
    # /usr/bin/time reports a child ended by a signal as "Command terminated by signal N".
    signalled = "terminated by signal" in text
    problem = None
    if rc == SANITIZER_EXIT:
        problem = "sanitizer report"
    elif rc == 124:
        problem = "did not end within %d s" % TIME_LIMIT_S
    elif signalled or rc >= 128:
        problem = "ended by a signal (%d)" % rc
    elif rss > MEMORY_LIMIT_KB:
        problem = "took %d MB" % (rss // 1024)
    elif result_checked and not ((rc == 0 and os.path.exists(output)) or (rc == 1 and said and not os.path.exists(output))):
        problem = "exit %d %s a WAV%s" % (rc, "with" if os.path.exists(output) else "without", "" if said else " or a message")
    return problem


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("render")
    parser.add_argument("work")
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--seed", type=int, default=52)
    parser.add_argument("--jobs", type=int, default=3)
    options = parser.parse_args()

    render = os.path.abspath(options.render)
    work = os.path.abspath(options.work)
    seeds = os.path.join(work, "seeds")
    os.makedirs(seeds, exist_ok=True)
    failed = os.path.join(work, "failed")
    os.makedirs(failed, exist_ok=True)

    base = {"tone.wav": wav(), "tone.aif": aiff(), "tone.flac": flac()}
    for name, data in base.items():
        with open(os.path.join(seeds, name), "wb") as f:
            f.write(data)

    sfz = (b"<control> default_path=./\n<global> ampeg_release=0.2\n<group> lokey=0 hikey=127\n"
           b"<region> sample=tone.wav pitch_keycenter=60 loop_mode=loop_continuous loop_start=100 loop_end=4000\n"
           b"<region> sample=tone.aif lovel=64 // a comment\n<region> sample=tone.flac key=72 offset=10 end=9000\n")

    # A state and a preset as the renderer writes them.
    state = os.path.join(seeds, "reverb.state")
    subprocess.run([render, "--processor", "Reverb", "--no-midi", "--tone", "220", "--seconds", "0.2",
                    "--save-state", state, "--save-preset", "Fuzz Seed", "-o", os.path.join(seeds, "seed.wav")],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    preset_folder = os.path.join(os.environ["LUMENARA_USER_ROOT"], "Presets", "Reverb", "User")
    preset = open(os.path.join(preset_folder, "Fuzz Seed.fx"), "rb").read()
    state_bytes = open(state, "rb").read()
    oggs = ogg_seeds()
    mp3s = mp3_seeds()

    rng = random.Random(options.seed)
    jobs = []
    for round_number in range(options.rounds):
        folder = os.path.join(work, "round%d" % round_number)
        os.makedirs(folder, exist_ok=True)
        out = os.path.join(folder, "out.wav")

        # SFZ: the text and the headers of its samples.
        for name, data in base.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(mutate(data, rng) if rng.random() < 0.5 else data)
        with open(os.path.join(folder, "fuzz.sfz"), "wb") as f:
            f.write(mutate_text(sfz, rng))
        jobs.append(([os.path.join(folder, "fuzz.sfz")] + [os.path.join(folder, name) for name in base],
                     ["--sfz", os.path.join(folder, "fuzz.sfz"), "--seconds", "1", "-o", out]))

        # A clip and an input, from each kind of seed.
        kind = rng.choice(list(base))
        clip = os.path.join(folder, "clip" + os.path.splitext(kind)[1])
        with open(clip, "wb") as f:
            f.write(mutate(base[kind], rng))
        jobs.append(([clip], ["--processor", "Sample Player", "--clip", clip, "--seconds", "1", "-o", out + ".clip.wav"]))
        jobs.append(([clip], ["--processor", "Reverb", "--no-midi", "--input", clip, "--tail", "0", "-o", out + ".input.wav"]))

        # A state and a preset.
        damaged_state = os.path.join(folder, "damaged.state")
        with open(damaged_state, "wb") as f:
            f.write(mutate(state_bytes, rng, header_bytes=len(state_bytes)))
        jobs.append(([damaged_state], ["--processor", "Reverb", "--no-midi", "--tone", "220", "--seconds", "0.5",
                                       "--load-state", damaged_state, "-o", out + ".state.wav"]))

        name = "Fuzz %d" % round_number
        with open(os.path.join(preset_folder, name + ".fx"), "wb") as f:
            f.write(mutate_text(preset, rng))
        jobs.append(([os.path.join(preset_folder, name + ".fx")],
                     ["--processor", "Reverb", "--no-midi", "--tone", "220", "--seconds", "0.5", "--preset", name,
                      "-o", out + ".preset.wav"]))

        jobs += ogg_jobs(folder, oggs, rng, out)
        jobs += [(files, args, True) for files, args in mp3_jobs(folder, mp3s, rng, out)]

    def one(index_and_job):
        index, (files, args, *checked) = index_and_job
        log = os.path.join(work, "run%d.log" % index)
        problem = run(render, args, log, result_checked=bool(checked and checked[0]))
        if problem:
            keep = os.path.join(failed, "run%d" % index)
            os.makedirs(keep, exist_ok=True)
            for f in files:
                if os.path.exists(f):
                    shutil.copy(f, keep)
            shutil.copy(log, keep)
        return problem, args

    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
        for problem, args in pool.map(one, enumerate(jobs)):
            if problem:
                failures += 1
                print("FAILED (%s): %s" % (problem, " ".join(args)), file=sys.stderr)

    print("%d fuzzed renders, %d failed" % (len(jobs), failures))
    return min(failures, 100)


if __name__ == "__main__":
    sys.exit(main())
