#!/usr/bin/env python3
"""Writes the seed corpora of the harnesses of audio files, sample banks, SFZ instruments and MIDI
files (tools/fuzz/corpus/audio, bank, sfz and midi) from short tones: WAV, AIFF and MIDI written
here, FLAC, Ogg Vorbis and MP3 encoded from a WAV by flac, oggenc and lame, and a sample bank
made of a small SFZ instrument by the product's own importer (BUILD/bin/lumenara-import-bank of
an ordinary build). Each seed is laid out as its harness reads its input (see the harness).

    python3 tools/fuzz/make-seeds.py [BUILD]   (the build folder, ./build by default)"""
import math
import os
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
KINDS = {"wav": 0, "aif": 1, "flac": 2, "ogg": 3, "mp3": 4, "bin": 5}   # AudioReadFuzzer's names


def tone(frames, channels, rate=44100, hz=440.0):
    """Interleaved frames of a sine, -1 to 1, a little apart in each channel."""
    return [math.sin(2 * math.pi * hz * (1 + c / 8) * i / rate) * 0.5 for i in range(frames) for c in range(channels)]


def chunk(name, data):
    return name + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def wav(samples, channels, bits=16, rate=44100, is_float=False, loop=None):
    if is_float:
        data = struct.pack("<%d%s" % (len(samples), "d" if bits == 64 else "f"), *samples)
    elif bits == 16:
        data = struct.pack("<%dh" % len(samples), *(int(s * 32767) for s in samples))
    else:
        data = b"".join(struct.pack("<i", int(s * 8388607))[:3] for s in samples)
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 3 if is_float else 1, channels, rate, rate * block, block, bits)
    body = b"WAVE" + chunk(b"fmt ", fmt) + chunk(b"data", data)
    if loop is not None:
        # A sampler chunk of one forward loop.
        body += chunk(b"smpl", struct.pack("<9I", 0, 0, 1000000000 // rate, 60, 0, 0, 0, 1, 0)
                      + struct.pack("<6I", 0, 0, loop[0], loop[1], 0, 0))
    return b"RIFF" + struct.pack("<I", len(body)) + body


def rf64(riff):
    """A WAV file as an RF64 one: its sizes in a ds64 chunk, those of the header all ones."""
    body = riff[12:]
    data_at = body.index(b"data")
    data_size = struct.unpack("<I", body[data_at + 4:data_at + 8])[0]
    body = body[:data_at + 4] + b"\xff\xff\xff\xff" + body[data_at + 8:]
    ds64 = chunk(b"ds64", struct.pack("<QQQI", 4 + 36 + len(body), data_size, 0, 0))
    return b"RF64\xff\xff\xff\xff" + b"WAVE" + ds64 + body


def odd_chunks(samples):
    """A mono 8-bit WAV of an odd count of frames whose writer left out the pad byte, as Python's
    wave module does, then a Latin-1 iXML chunk as some field recorders write."""
    data = bytes(128 + int(s * 127) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, 22050, 22050, 1, 8)
    ixml = "<BWFXML><NOTE>Caf\u00e9 \u00e0 l'aube</NOTE></BWFXML>".encode("latin-1")
    body = (b"WAVE" + chunk(b"fmt ", fmt) + b"data" + struct.pack("<I", len(data)) + data
            + chunk(b"iXML", ixml))
    return b"RIFF" + struct.pack("<I", len(body)) + body


def odd_data_then_loop(samples, loop):
    """odd_chunks' data without its pad byte, then a sampler chunk of one forward loop: its size
    (60, "<") makes the bytes one after its name read as one ("mpl<")."""
    data = bytes(128 + int(s * 127) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, 22050, 22050, 1, 8)
    smpl = (struct.pack("<9I", 0, 0, 1000000000 // 22050, 60, 0, 0, 0, 1, 0)
            + struct.pack("<6I", 0, 0, loop[0], loop[1], 0, 0))
    body = b"WAVE" + chunk(b"fmt ", fmt) + b"data" + struct.pack("<I", len(data)) + data + chunk(b"smpl", smpl)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def extended(value):
    """An 80-bit IEEE extended float, as AIFF gives its sample rate."""
    exponent = int(math.floor(math.log2(value)))
    mantissa = int(value * (1 << (63 - exponent)))
    return struct.pack(">HQ", 16383 + exponent, mantissa)


def aiff(samples, channels, rate=44100, float64=False, loop=None):
    """An AIFF file of 16-bit samples, or an AIFF-C one of 64-bit floats; with a loop, its
    markers (MARK) and a sustain loop between them (INST) after the sound data, behind a name
    in the AIFF-C one."""
    if float64:
        data = struct.pack(">%dd" % len(samples), *samples)
        comm = struct.pack(">hIh", channels, len(samples) // channels, 64) + extended(rate) + b"fl64" + b"\x08float 64\0"
    else:
        data = struct.pack(">%dh" % len(samples), *(int(s * 32767) for s in samples))
        comm = struct.pack(">hIh", channels, len(samples) // channels, 16) + extended(rate)
    ssnd = struct.pack(">II", 0, 0) + data
    big = lambda name, data: name + struct.pack(">I", len(data)) + data
    body = (b"AIFC" + big(b"FVER", struct.pack(">I", 0xa2805140)) if float64 else b"AIFF") \
        + big(b"COMM", comm) + big(b"SSND", ssnd)
    if loop is not None:
        # Markers 1 and 2, named "start" and "end" (Pascal strings of even size with their count).
        marks = struct.pack(">HHI", 2, 1, loop[0]) + b"\x05start" + struct.pack(">HI", 2, loop[1]) + b"\x03end"
        inst = struct.pack(">6bh", 60, 0, 0, 127, 1, 127, 0) + struct.pack(">6H", 1, 1, 2, 0, 0, 0)
        body += (big(b"NAME", b"Tone") if float64 else b"") + big(b"MARK", marks) + big(b"INST", inst)
    return b"FORM" + struct.pack(">I", len(body)) + body


def encoded(work, source, command, suffix):
    """The WAV encoded by a common tool, as bytes."""
    out = os.path.join(work, "encoded." + suffix)
    subprocess.run(command(source, out), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out, "rb") as f:
        return f.read()


def midi_track(events):
    """Events of (delta ticks, bytes) into a track chunk, with its end."""
    def varlen(n):
        out = [n & 0x7f]
        while n > 0x7f:
            n >>= 7
            out.insert(0, (n & 0x7f) | 0x80)
        return bytes(out)

    data = b"".join(varlen(delta) + body for delta, body in events) + b"\0\xff\x2f\0"
    return b"MTrk" + struct.pack(">I", len(data)) + data


def midi(file_format, division, tracks):
    return b"MThd" + struct.pack(">IHHH", 6, file_format, len(tracks), division & 0xffff) + b"".join(tracks)


def write(harness, name, data):
    folder = os.path.join(ROOT, harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def two_parts(first, second):
    """FuzzSupport::splitInTwo's layout."""
    return struct.pack("<I", len(first)) + first + second


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    importer = os.path.join(build, "bin", "lumenara-import-bank")

    with tempfile.TemporaryDirectory() as work:
        mono = wav(tone(2205, 1), 1, loop=(400, 1800))
        stereo = wav(tone(1000, 2), 2, bits=24, rate=48000)
        source = os.path.join(work, "source.wav")
        with open(source, "wb") as f:
            f.write(wav(tone(4410, 2), 2))

        files = {
            "mono-loop.wav": mono,
            "stereo-24.wav": stereo,
            "float.wav": wav(tone(500, 1), 1, bits=32, is_float=True, rate=22050),
            "stereo.aif": aiff(tone(1000, 2), 2),
            "stereo.flac": encoded(work, source, lambda i, o: ["flac", "-s", "-f", "-8", "-o", o, i], "flac"),
            "stereo.ogg": encoded(work, source, lambda i, o: ["oggenc", "-Q", "-q", "0", "-o", o, i], "ogg"),
            "stereo.mp3": encoded(work, source, lambda i, o: ["lame", "--silent", "-b", "32", i, o], "mp3"),
            "float64.wav": wav(tone(300, 2), 2, bits=64, is_float=True),
            "rf64.wav": rf64(wav(tone(400, 2), 2)),
            "float64.aif": aiff(tone(300, 1), 1, float64=True),
            "odd-ixml.wav": odd_chunks(tone(301, 1, rate=22050)),
            "odd-smpl.wav": odd_data_then_loop(tone(301, 1, rate=22050), (50, 250)),
            "sustain-loop.aif": aiff(tone(1000, 2), 2, loop=(100, 900)),
            "float64-loop.aif": aiff(tone(300, 1), 1, float64=True, loop=(30, 270)),
            "blocks.flac": encoded(work, source, lambda i, o: ["flac", "-s", "-f", "-b", "256", "-o", o, i], "flac"),
        }
        # MP3 audio behind junk, where its first frame is searched for; two files joined, the
        # second one's tag and Xing frame among the audio.
        files["junk-first.mp3"] = bytes(range(256)) * 2 + files["stereo.mp3"]
        files["joined.mp3"] = files["stereo.mp3"] + encoded(work, source, lambda i, o: ["lame", "--silent", "--add-id3v2", "-V", "9", i, o], "mp3")

        # Audio: the kind of name, four places (in 256ths of the frames), the file.
        places = bytes([0, 64, 200, 255])
        for name, data in files.items():
            write("audio", name, bytes([KINDS[name.rsplit(".", 1)[1]]]) + places + data)
        # Content that its name does not claim, and a name no format claims.
        write("audio", "wav-named-mp3", bytes([KINDS["mp3"]]) + places + mono)
        write("audio", "flac-named-bin", bytes([KINDS["bin"]]) + places + files["stereo.flac"])

        # SFZ: the text, then the sample, which the harness writes as s.wav, s.aif, s.flac, ...
        instruments = [
            ("one-region", "<region> sample=s.wav lokey=60 hikey=72 pitch_keycenter=60\n", files["mono-loop.wav"]),
            ("groups-loop", "// a comment\n<control> default_path=./\n<global> volume=-3\n<group> lovel=1 hivel=100\n"
                            "<region> sample=s.flac key=60 offset=10 end=3000 loop_mode=loop_continuous loop_start=100 loop_end=2000\n"
                            "<region> sample=s.flac lokey=61 hikey=90 pitch_keycenter=70 tune=-20 transpose=1\n", files["stereo.flac"]),
            ("ogg-velocity", "<group> key=48\n<region> sample=s.ogg lovel=0 hivel=63 amp_veltrack=50\n"
                             "<region> sample=s.ogg lovel=64 hivel=127 trigger=release\n", files["stereo.ogg"]),
            ("mp3-define", "#define $KEY 62\n<region> sample=s.mp3 key=$KEY ampeg_release=0.5\n", files["stereo.mp3"]),
            ("aiff-crlf", "<region>\r\nsample=s.aif\r\nlokey=c3 hikey=c5 pitch_keycenter=c4\r\n", files["stereo.aif"]),
        ]
        for name, text, sample in instruments:
            write("sfz", name, two_parts(text.encode(), sample))

        # A bank: an SFZ instrument "Bank" imported by the product, its tree and its audio.
        instrument = os.path.join(work, "instrument")
        os.makedirs(instrument)
        with open(os.path.join(instrument, "tone.wav"), "wb") as f:
            f.write(files["mono-loop.wav"])
        with open(os.path.join(instrument, "Bank.sfz"), "w") as f:
            f.write("<region> sample=tone.wav lokey=0 hikey=63 pitch_keycenter=60\n"
                    "<region> sample=tone.wav lokey=64 hikey=127 pitch_keycenter=72 offset=100\n")
        banks = os.path.join(work, "banks")
        subprocess.run([importer, os.path.join(instrument, "Bank.sfz"), banks], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(os.path.join(banks, "Bank"), "rb") as f:
            tree = f.read()
        with open(os.path.join(banks, "Bank_sample.flac"), "rb") as f:
            audio = f.read()
        # The first byte: audio beside the bank (0) or where downloads go (1).
        write("bank", "beside", b"\0" + two_parts(tree, audio))
        write("bank", "downloaded", b"\1" + two_parts(tree, audio))

    # MIDI: notes in one track with running status; three tracks of tempo changes, a time
    # signature, notes retriggered before their note-offs, note-ons of velocity 0, controllers,
    # bends and system exclusive; and time in SMPTE frames, which is refused.
    notes = [(0, b"\xff\x51\x03\x07\xa1\x20"), (0, b"\x90\x3c\x64"), (96, b"\x3e\x64"), (96, b"\x3c\x00"), (0, b"\x80\x3e\x40")]
    write("midi", "format0.mid", midi(0, 96, [midi_track(notes)]))
    conductor = [(0, b"\xff\x58\x04\x04\x02\x18\x08"), (0, b"\xff\x51\x03\x07\xa1\x20"), (480, b"\xff\x51\x03\x03\xd0\x90")]
    lead = [(0, b"\xc0\x05"), (0, b"\x90\x40\x70"), (10, b"\x90\x40\x60"), (100, b"\x90\x40\x00"), (0, b"\xe0\x00\x50"),
            (5, b"\xb0\x40\x7f"), (5, b"\xf0\x05\x7e\x7f\x09\x01\xf7"), (200, b"\x80\x40\x00")]
    bass = [(0, b"\xff\x03\x04bass"), (240, b"\x91\x24\x50"), (0, b"\x91\x24\x50"), (480, b"\x81\x24\x00")]
    write("midi", "format1.mid", midi(1, 480, [midi_track(conductor), midi_track(lead), midi_track(bass)]))
    write("midi", "smpte.mid", midi(0, -25 << 8 | 40, [midi_track(notes)]))


if __name__ == "__main__":
    main()
