#!/usr/bin/env python3
"""Writes the hostile inputs the sanitized renders read into the folder given: audio holding
NaN, infinities, huge and denormal samples, damaged WAV files and states, an SFZ file with
broken and out-of-range opcodes, SFZ texts that are not UTF-8, clips whose headers claim what
they do not hold ("clip-*"), states and presets nested without end, Ogg Vorbis files that
libvorbisfile would fail on ("clip-ogg-*", with "ogg.sfz" naming them), and damaged MP3 files
("mp3-*.mp3", each with an SFZ file of one region on it)."""
import math
import os
import random
import struct
import sys

import mp3_files
import ogg_files


def wav(path, samples, channels=2, rate=48000, fmt=3, bits=32, data_size=None):
    frames = b"".join(struct.pack("<f", s) for s in samples) if fmt == 3 else samples
    size = len(frames) if data_size is None else data_size
    header = b"RIFF" + struct.pack("<I", 36 + size) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, fmt, channels, rate, rate * channels * bits // 8, channels * bits // 8, bits)
    header += b"data" + struct.pack("<I", size)
    with open(path, "wb") as f:
        f.write(header + frames)


def riff_wav(channels=1, rate=48000, bits=16, fmt=1, frames=64, data_size=None, fmt_size=16, with_fmt=True, with_data=True):
    body = b"WAVE"
    if with_fmt:
        block = channels * bits // 8
        fields = struct.pack("<HHIIHH", fmt, channels & 0xffff, rate & 0xffffffff, (rate * block) & 0xffffffff, block & 0xffff, bits & 0xffff)
        body += b"fmt " + struct.pack("<I", fmt_size) + fields[:fmt_size]
    if with_data:
        data = b"".join(struct.pack("<h", int(8000 * math.sin(0.1 * i))) for i in range(max(0, frames * channels * bits // 16)))
        body += b"data" + struct.pack("<I", len(data) if data_size is None else data_size) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def rf64(riff_size, data_size):
    ds64 = struct.pack("<QQQI", riff_size, data_size, 0, 0)
    body = b"WAVE" + b"ds64" + struct.pack("<I", len(ds64)) + ds64
    body += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, 48000, 96000, 2, 16)
    body += b"data" + struct.pack("<I", 0xffffffff) + bytes(128)
    return b"RF64" + struct.pack("<I", 0xffffffff) + body


def aiff(rate, channels):
    if rate != rate:
        ext = b"\x7f\xff\xc0" + bytes(7)
    elif rate == float("inf"):
        ext = b"\x7f\xff\x80" + bytes(7)
    elif rate == 0:
        ext = bytes(10)
    else:
        mantissa, exponent = math.frexp(rate)
        ext = struct.pack(">HQ", 16382 + exponent, int(mantissa * 2 ** 64))
    comm = struct.pack(">hIh", channels, 64, 16) + ext
    ssnd = struct.pack(">II", 0, 0) + bytes(128 * max(1, channels))
    body = b"AIFF" + b"COMM" + struct.pack(">I", len(comm)) + comm + b"SSND" + struct.pack(">I", len(ssnd)) + ssnd
    return b"FORM" + struct.pack(">I", len(body)) + body


def flac_header_only(frames):
    info = struct.pack(">HH", 4096, 4096) + bytes(6)
    info += ((48000 << 44) | (0 << 41) | (15 << 36) | (frames & 0xfffffffff)).to_bytes(8, "big") + bytes(16)
    return b"fLaC" + bytes([0x80]) + len(info).to_bytes(3, "big") + info


def write_clips(folder, rng):
    """Files a clip player, an input or an SFZ region may be handed: each is refused with the
    reason, or plays the frames it really holds."""
    clips = {
        "clip-claims-more.wav": riff_wav(data_size=0x7ffffff0),
        "clip-one-hertz.wav": riff_wav(rate=1, frames=4800),
        "clip-no-channels.wav": riff_wav(channels=0),
        "clip-no-bits.wav": riff_wav(bits=0),
        "clip-fmt-of-size-zero.wav": riff_wav(fmt_size=0),
        "clip-no-fmt.wav": riff_wav(with_fmt=False),
        "clip-no-data.wav": riff_wav(with_data=False),
        "clip-rf64-huge.wav": rf64(0x7fffffffffffffff, 0x7fffffffffffff00),
        "clip-flac-header-only.flac": flac_header_only((1 << 36) - 1),
        "clip-nan-rate.aiff": aiff(float("nan"), 1),
        "clip-infinite-rate.aiff": aiff(float("inf"), 1),
        "clip-zero-rate.aiff": aiff(0.0, 1),
        "clip-no-channels.aiff": aiff(48000.0, 0),
        "clip-noise.wav": bytes(rng.getrandbits(8) for _ in range(8192)),
        "clip-noise.mp3": bytes(rng.getrandbits(8) for _ in range(8192)),
    }
    for name, data in clips.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def write_texts(folder):
    """SFZ texts that are not UTF-8 or start with a byte-order mark, and XML nested far deeper
    than any state: a state in the older XML form and a preset."""
    with open(os.path.join(folder, "latin1.sfz"), "wb") as f:
        f.write(b"\xef\xbb\xbf<region> sample=hostile.wav\n<region>\xf0 sample=hostile.wav\n<region> sample=caf\xe9.wav\n"
                b"<region>\xf0\nsample=hostile.wav\n" + bytes(range(256)))

    deep = "<a>" * 100000 + "</a>" * 100000
    text = ("<LumenaraSynth>" + deep + "</LumenaraSynth>").encode() + b"\0"
    with open(os.path.join(folder, "deep-xml.state"), "wb") as f:
        f.write(struct.pack("<II", 0x21324356, len(text)) + text)

    with open(os.path.join(folder, "Deep.fx"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<Preset name="Deep" product_name="Reverb" state="00">' + deep + "</Preset>\n")


def midi_file(tracks, division=480, fmt=1):
    """A standard MIDI file of the tracks' event bytes (each without its end-of-track event)."""
    out = b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division)
    for events in tracks:
        events += b"\x00\xff\x2f\x00"
        out += b"MTrk" + struct.pack(">I", len(events)) + events
    return out


def flac_constant_blocks(blocks, block_size=65535, channels=1):
    """A 16-bit FLAC at 48 kHz of blocks of block_size frames, each channel one constant
    subframe: a dozen bytes hold 65535 frames, so a small file decodes to hours."""
    total = blocks * block_size
    info = struct.pack(">HH", block_size, block_size) + bytes(6)
    info += ((48000 << 44) | ((channels - 1) << 41) | (15 << 36) | total).to_bytes(8, "big") + bytes(16)
    out = bytearray(b"fLaC" + bytes([0x80]) + len(info).to_bytes(3, "big") + info)
    for n in range(blocks):
        # The frame number in FLAC's UTF-8-like coding, the block size after the header.
        number = bytes([n]) if n < 0x80 else bytes([0xc0 | n >> 6, 0x80 | n & 0x3f]) if n < 0x800 \
            else bytes([0xe0 | n >> 12, 0x80 | (n >> 6) & 0x3f, 0x80 | n & 0x3f])
        header = bytes([0xff, 0xf8, (0b0111 << 4) | 0b1010, ((channels - 1) << 4) | (0b100 << 1)]) + number
        header += struct.pack(">H", block_size - 1)
        header += bytes([flac_crc(header, 8, 0x07)])
        frame = header + b"".join(b"\x00" + struct.pack(">h", 1000 + 10 * c) for c in range(channels))
        out += frame + struct.pack(">H", flac_crc(frame, 16, 0x8005))
    return bytes(out)


def flac_crc(data, bits, polynomial):
    """FLAC's frame checksums: CRC-8 (polynomial 0x07) over the header, CRC-16 (0x8005) over
    the frame."""
    top, mask, crc = 1 << (bits - 1), (1 << bits) - 1, 0
    for b in data:
        crc ^= b << (bits - 8)
        for _ in range(8):
            crc = ((crc << 1) ^ polynomial) & mask if crc & top else (crc << 1) & mask
    return crc


def write_hostile_shapes(folder):
    """Files of an ordinary size whose shape makes work or memory grow far beyond it: MIDI
    with a hundred thousand events at one instant, tens of thousands of tracks or of tempo
    changes ("shape-*.mid"), FLAC files of constant blocks that decode to hours of audio,
    behind a one-line SFZ and as a clip ("shape-*.flac", "shape-*.sfz"), and SFZ files whose
    sample path or default path holds tens of thousands of names ("shape-deep-*.sfz")."""
    note_ons = b"\x00\x90" + b"\x00".join(bytes([i % 128, 1 + i % 127]) for i in range(100000))
    bends = b"\x00\xe0" + b"\x00".join(bytes([i % 128, (i // 128) % 128]) for i in range(200000))
    tempos = b"".join(b"\x01\xff\x51\x03" + (300000 + i % 200000).to_bytes(3, "big") for i in range(120000))
    notes = b"\x00\x90\x3c\x64\x83\x60\x80\x3c\x00"
    shapes = {
        "shape-note-ons-at-one-instant.mid": midi_file([note_ons + b"\x83\x60\x80\x3c\x00"], fmt=0),
        "shape-bends-at-one-instant.mid": midi_file([notes[:4] + bends + b"\x83\x60\x80\x3c\x00"], fmt=0),
        "shape-many-tracks.mid": midi_file([bytes([0x00, 0x90 | t % 16, 36 + t % 48, 100, 0x83, 0x60, 0x80 | t % 16, 36 + t % 48, 0])
                                            for t in range(32767)]),
        "shape-tempo-changes.mid": midi_file([tempos, notes]),
        "shape-constant-blocks.flac": flac_constant_blocks(8000),
        "shape-constant-blocks-clip.flac": flac_constant_blocks(1000),   # within a clip's 23 minutes
    }
    for name, data in shapes.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    with open(os.path.join(folder, "shape-constant-blocks.sfz"), "w") as f:
        f.write("<region> sample=shape-constant-blocks.flac\n")
    with open(os.path.join(folder, "shape-deep-sample-path.sfz"), "w") as f:
        f.write("<region> sample=" + "a/" * 50000 + "hostile.wav\n")
    with open(os.path.join(folder, "shape-deep-default-path.sfz"), "w") as f:
        f.write("<control> default_path=" + "a/" * 20000 + "\n" + "<region> sample=hostile.wav\n" * 20)


def write_trees(folder):
    """Binary value trees as states ("damaged-*.state"): a count of 2^31 with its sign bit, and
    the synthesizer's state whose preset name is a double that is not a number."""
    with open(os.path.join(folder, "damaged-count-2e31.state"), "wb") as f:
        f.write(b"T\x00\x84\x00\x00\x00\x80")
    with open(os.path.join(folder, "damaged-nan.state"), "wb") as f:
        f.write(b"LumenaraSynth\x00\x01\x01loaded_preset\x00\x01\x09\x04" + struct.pack("<d", math.nan) + b"\x00")


def write_oggs(folder):
    """A codebook libvorbis cannot build (it used to decode with it anyway and divide by zero),
    in a file and in the second part of a chained one, a chained file whose last page names a
    stream that never began (libvorbisfile leaves what it collected allocated), a codebook of
    2^20 entries in a dozen bytes (libvorbis overflowed its stack building it), and chained
    files whose parts differ: a later part with fewer channels (JUCE's reader read a second
    channel of a mono part), at another rate, or of headers alone (libvorbisfile left them
    allocated)."""
    mono = ogg_files.encode(riff_wav(frames=24000, channels=1), serial=1)
    stereo = ogg_files.encode(riff_wav(frames=12000, channels=2), serial=2)
    stereo_again = ogg_files.encode(riff_wav(frames=12000, channels=2), serial=4)
    six = ogg_files.encode(riff_wav(frames=4000, channels=6), serial=5)
    stereo_44k = ogg_files.encode(riff_wav(frames=11025, channels=2, rate=44100), serial=6)
    mono_8k = ogg_files.encode(riff_wav(frames=400, channels=1, rate=8000), serial=7, quality=-1)
    stereo_8k = ogg_files.encode(riff_wav(frames=400, channels=2, rate=8000), serial=8, quality=-1)
    oggs = {
        "clip-ogg-broken-codebook.ogg": ogg_files.with_broken_codebook(stereo),
        "clip-ogg-broken-codebook-in-part-2.ogg": mono + ogg_files.with_broken_codebook(stereo),
        "clip-ogg-last-page-of-no-stream.ogg": ogg_files.with_serial_on_last_page(mono + stereo, 3),
        "clip-ogg-huge-codebook.ogg": ogg_files.with_codebook_added(stereo, 20),
        "clip-ogg-chained-mono-after-stereo.ogg": stereo_8k + mono_8k,
        "clip-ogg-chained-two-after-six.ogg": six + stereo,
        "clip-ogg-chained-mono-third.ogg": stereo + stereo_again + mono,
        "clip-ogg-chained-another-rate.ogg": stereo + stereo_44k,
        "clip-ogg-chained-headers-only.ogg": b"".join(ogg_files.headers_only(d) for d in (stereo, mono, stereo_again)),
        "clip-ogg-chained-headers-only-between.ogg": stereo + ogg_files.headers_only(stereo_again) + stereo_44k,
        "clip-ogg-chained-sound.ogg": stereo + stereo_again,
    }
    for name, data in oggs.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    with open(os.path.join(folder, "ogg.sfz"), "w") as f:
        f.write("".join("<region> sample=%s key=%d\n" % (name, 60 + i) for i, name in enumerate(oggs)))


def write_mp3s(folder):
    """MP3 files damaged where a decoder is hurt: bits flipped in the audio, frames cut short,
    junk between frames (some of it sync-like), an ID3v2 tag whose size runs past the file, a
    Xing count of billions of frames, sync words alone, one frame header repeated thousands of
    times (alone, and behind a tag that makes the file MP3 by its content), a free-format stream
    cut off into junk, and a preview ("_p.mp3") that holds a service's error page; sound files
    beside them."""
    rng = random.Random(82)
    stereo = mp3_files.encode(riff_wav(frames=48000, channels=2), ("-b", "192", "-m", "j"))
    mono = mp3_files.encode(riff_wav(frames=22050, channels=1, rate=22050), ("-V", "5"))
    tag = mp3_files.id3v2_tag(b"TIT2" + struct.pack(">I", 5) + b"\x00\x00\x03song")
    free_format = mp3_files.encode(riff_wav(frames=48000, channels=2), ("--freeformat", "-b", "400"))
    header = bytes(stereo[mp3_files.frames(stereo)[1][0]:][:4])
    mp3s = {
        "mp3-sound.mp3": tag + stereo,
        "mp3-bit-flips.mp3": mp3_files.with_bits_flipped(stereo, rng),
        "mp3-bit-flips-mono.mp3": mp3_files.with_bits_flipped(mono, rng),
        "mp3-frames-cut-short.mp3": mp3_files.with_frames_cut_short(stereo, rng),
        "mp3-junk-between-frames.mp3": mp3_files.with_junk_between_frames(stereo, rng),
        "mp3-junk-between-frames-mono.mp3": mp3_files.with_junk_between_frames(mono, rng),
        "mp3-tag-past-end.mp3": mp3_files.id3v2_tag(b"TIT2", claimed=(1 << 28) - 1) + stereo,
        "mp3-xing-billions.mp3": mp3_files.with_frame_count(stereo, 3000000000),
        "mp3-sync-words.mp3": b"\xff\xfb" * 50000,
        "mp3-sync-words-after-tag.mp3": tag + b"\xff\xfb" * 50000,
        "mp3-header-repeated.mp3": mp3_files.with_header_repeated(stereo, 20000),
        "mp3-header-alone-repeated.mp3": header * 20000,
        "mp3-header-alone-repeated-after-tag.mp3": tag + header * 20000,
        "mp3-free-format.mp3": free_format,
        "mp3-free-format-cut-into-junk.mp3": free_format[:len(free_format) * 2 // 3] + bytes(rng.getrandbits(8) for _ in range(5000)),
        "mp3-error-page_p.mp3": b"<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head>\n"
                                b"<body><h1>502 Bad Gateway</h1></body></html>\n",
    }
    for name, data in mp3s.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        with open(os.path.join(folder, name[:-4] + ".sfz"), "w") as f:
            f.write("<region> sample=%s\n" % name)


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

    write_clips(folder, rng)
    write_texts(folder)
    write_hostile_shapes(folder)
    write_trees(folder)
    write_oggs(folder)
    write_mp3s(folder)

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
