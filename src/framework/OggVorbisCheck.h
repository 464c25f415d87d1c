#pragma once

#include <juce_core/juce_core.h>

/** Reads an Ogg file's pages and Vorbis headers before libvorbisfile is handed the file, and
    says why it must not be.

    libvorbisfile opens a stream whose setup header holds a codebook that libvorbis cannot
    build (codeword lengths that overfill or underfill their code tree): the first read then
    fails, but the half-built codebooks stay behind, and the next read or seek decodes with
    them and divides by zero, which ends the process. And when the bisection by which it
    finds the links of a chained file meets a link whose headers do not parse, it leaves the
    serial numbers it collected there allocated.

    So every page is read here through libogg, as libvorbisfile reads them, and each logical
    stream that begins with a Vorbis identification header has its setup header checked by
    VorbisSetupCheck (codebooks that cannot be decoded, or that take more than a decoder may),
    then its three headers parsed and a decoder built from them by libvorbis itself, so that
    what it would refuse later is refused now. Refused too: a header libvorbis does not accept
    or that is cut off or broken by a gap, parts whose parsed headers would hold more than
    64 MB or whose codebooks have more than 2^24 entries in all, a part of a chained file (each
    run of stream beginnings) that holds no Vorbis stream, a page of a stream that never began
    in its part, two streams of one serial number. Audio packets are not decoded: libvorbis
    checks each one as it decodes it.

    Chained files meet two more faults. JUCE's reader gives the whole file the channels and
    rate of its first part, and reads a later part with fewer channels past the end of what
    libvorbis decoded: so no part may have fewer channels than the first, or another rate (it
    would play at the wrong speed); of a part with more, the first channels play. And a part
    followed by another that holds headers but no audio (no page after them gives a granule
    position) makes libvorbisfile look for the part's start in the next part, fail, and leave
    the headers it read allocated: so every part but the last must hold audio.

    Any thread; nothing is kept between calls. */
struct OggVorbisCheck
{
    /** Why libvorbisfile must not be handed the file ("is an Ogg Vorbis file whose setup
        header's codebook 3 cannot be decoded …"), or empty when it may: the file is sound, or
        holds no Ogg page at all (so libvorbisfile refuses it by itself). */
    static juce::String describeDamage (const juce::File& file);
};
