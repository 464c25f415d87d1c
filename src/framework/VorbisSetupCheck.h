#pragma once

#include <juce_core/juce_core.h>

/** Reads a Vorbis setup header's codebooks, floors and residues as the Vorbis I format
    lays them out, before libvorbis is handed the header, and says why it must not be.

    A few bytes of a setup header can declare what libvorbis then builds at full size: a
    codebook whose codeword lengths come in runs ("ordered") names millions of entries in a
    dozen bytes, and libvorbis sorts a codebook's codewords in arrays on the stack (twelve bytes
    an entry: a million entries overflow it and end the process), keeps a byte per entry while
    the header is held and a float per value once the decoder is built, and builds each residue
    a table of every combination of its partition classes. So a codebook may have at most
    maxCodebookEntries entries (libvorbis's own encoder writes at most 6561), and what the
    header takes to hold and to decode is counted against the limits below.

    A codebook whose codeword lengths do not make a complete code (libvorbis accepts no other,
    save a single entry one bit long) is refused and named: libvorbis refuses it only when the
    first packet is decoded, and then decodes with it all the same.

    What libvorbis refuses as it parses the header (a wrong sync pattern, a reference to a
    codebook that does not exist, a header cut short) is left to it: the check stops there.

    Any thread; nothing is kept between calls. */
struct VorbisSetupCheck
{
    static constexpr juce::int64 maxCodebookEntries = 65536;

    /** The most a decoder may take for its codebooks' values and its residues' tables. */
    static constexpr juce::int64 maxDecoderBytes = (juce::int64) 64 << 20;

    struct Findings
    {
        /** Why libvorbis must not be handed the header ("… codebook 3 cannot be decoded …"),
            or empty. */
        juce::String damage;

        /** What the parsed header holds while it waits for its decoder (the codebooks'
            lengths and values): a chained file holds every part's at once. */
        juce::int64 heldBytes = 0;

        /** The entries of its codebooks, which libvorbis sorts into a decoder for each part
            of a file it plays. */
        juce::int64 codebookEntries = 0;
    };

    /** The setup header packet whole, its type byte and "vorbis" included. */
    static Findings check (const unsigned char* packet, long bytes);
};
