#!/usr/bin/env python3
"""Writes inputs that once hung, crashed or overran the readers of text, trees and archives into
the folder given, one subfolder per harness of tools/fuzz (xml, json, zip, tree): fuzz-readers.sh
replays them beside each harness's seed corpus. Each is refused or read, and none may hang, crash
or draw a sanitizer's report."""
import os
import struct
import sys
import zlib


def xml_state(text):
    """The form AudioProcessor::copyXmlToBinary writes: magic, length, text, NUL."""
    return struct.pack("<II", 0x21324356, len(text) + 1) + text + b"\0"


def zip_archive(entries):
    """A zip archive of (name as bytes, data, method, declared size) entries, written by hand so
    that names and sizes can be anything; method 0 stores, 8 deflates."""
    local, central = b"", b""
    for name, data, method, declared in entries:
        stored = data if method == 0 else zlib.compress(data, 9)[2:-4]
        crc = zlib.crc32(data) & 0xffffffff
        fields = struct.pack("<HHHHHIII", 20, 0, method, 0, 0x21, crc, len(stored), declared)
        central += (struct.pack("<IH", 0x02014b50, 0x031e) + fields
                    + struct.pack("<HHHHHII", len(name), 0, 0, 0, 0, 0o100644 << 16, len(local)) + name)
        local += struct.pack("<I", 0x04034b50) + fields + struct.pack("<HH", len(name), 0) + name + stored
    end = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, len(entries), len(entries), len(central), len(local), 0)
    return local + central + end


def value_tree(type_name, properties):
    """A binary value tree as ValueTree::writeToStream writes it, with (name, var bytes) properties
    and no children."""
    def count(n):
        return b"\0" if n == 0 else bytes([1, n]) if n < 256 else bytes([2]) + struct.pack("<H", n)
    body = type_name + b"\0" + count(len(properties))
    for name, var in properties:
        body += name + b"\0" + count(len(var)) + var
    return body + count(0)


def main(folder):
    elements = b"<a>" * 50000
    inputs = {
        "xml": {
            # Text after a processing instruction, which JUCE's parser reads for ever.
            "instruction.xml": b"<a><?x?>b</a>",
            "instruction.xml-state": xml_state(b"<a><?x?>b</a>"),
            # Elements nested past the parser's stack behind character data that a comment or an
            # instruction opened by "<!-->" or "<?>" holds, as that parser reads them.
            "comment-cdata.xml": b"<r><!--><![CDATA[--><a>" + elements + b"]]></r>",
            "comment-cdata.xml-state": xml_state(b"<r><!--><![CDATA[--><a>" + elements + b"]]></r>"),
            "instruction-cdata.xml": b"<r><?><![CDATA[?><a>" + elements + b"]]></r>",
            "instruction-cdata.xml-state": xml_state(b"<r><?><![CDATA[?><a>" + elements + b"]]></r>"),
        },
        "json": {
            # A lead byte without its continuation, as a whole reply.
            "lead-byte.json": b"\xf0",
            # A quote in a single-quoted string, then nesting past the parser's stack.
            "single-quoted-nesting.json": b"['\"'," + b"[" * 200000,
            # Numbers past what JUCE's parser holds.
            "int-overflow.json": b"[9223372036854775808]",
            "exponent-overflow.json": b"[0e5555555555]",
            "infinite-id.json": b'{"clip_id": 1e999, "pages": 1e999}',
        },
        "zip": {
            # Entry names that are not UTF-8, unmarked: read in the DOS code page.
            "name-lead-byte.zip": zip_archive([(b"K\xaf", b"x", 0, 1)]),
            "name-cut-sequence.zip": zip_archive([(b"\xfb\x03", b"x", 0, 1)]),
            "name-in-folder.zip": zip_archive([(b"Presets/\xf8/x", b"x", 0, 1)]),
            # A directory that declares 1 byte for an entry of 50 MB.
            "declares-one-byte.zip": zip_archive([(b"Samples/Pack/big.wav", bytes(52428800), 8, 1)]),
        },
        "tree": {
            # A count whose magnitude is 0x80000000.
            "count-magnitude.tree": b"T\0\x84\0\0\0\x80",
            # A double that is not a number.
            "nan-double.tree": value_tree(b"T", [(b"v", b"\x04" + struct.pack("<d", float("nan")))]),
        },
    }

    for harness, files in inputs.items():
        os.makedirs(os.path.join(folder, harness), exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(folder, harness, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
