#include "OggVorbisCheck.h"

#include "VorbisSetupCheck.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace
{
    /** The most logical streams one part of a file may begin: audio has one, a video or a
        file with an index stream a few. Each stream being read costs some 30 KB here. */
    constexpr size_t maxStreamsPerPart = 64;

    /** The most the parsed headers of all parts may hold (libvorbisfile keeps every part's
        until the file is closed), and the most codebook entries all parts may have (it builds
        each part's decoder from them as it plays the part): a part of a file from libvorbis's
        encoder holds some 20 KB and has some 7000 entries. */
    constexpr juce::int64 maxHeldBytes = (juce::int64) 64 << 20, maxCodebookEntries = (juce::int64) 1 << 24;

    /** What the headers of all parts read so far hold and have. */
    struct HeaderTotals
    {
        juce::int64 heldBytes = 0, codebookEntries = 0;
    };

    /** The channels and rate of a Vorbis stream, from its identification header. */
    struct AudioFormat
    {
        int channels = 0;
        long rate = 0;
    };

    /** One logical stream's headers, handed to libvorbis page by page as libvorbisfile hands
        them, until it has built a decoder from them or the stream shows it is not Vorbis. */
    class VorbisHeaders
    {
    public:
        explicit VorbisHeaders (int serial)
        {
            ogg_stream_init (&stream, serial);
            ogg_stream_reset_serialno (&stream, serial);   // as libvorbisfile: no gap before the first page
            vorbis_info_init (&info);
            vorbis_comment_init (&comment);
        }

        ~VorbisHeaders()
        {
            vorbis_comment_clear (&comment);
            vorbis_info_clear (&info);
            ogg_stream_clear (&stream);
        }

        /** Takes the stream's next page: why its headers are damaged, or empty. What its
            setup header holds and has is added to the totals. */
        juce::String take (ogg_page& page, HeaderTotals& totals)
        {
            // libvorbisfile takes a part's audio to begin at the first page after the headers
            // that carries a granule position, and looks for it past the end of the part when
            // there is none.
            if (finished)
            {
                holdsAudio = holdsAudio || (headers == 3 && ogg_page_granulepos (&page) != -1);
                return {};
            }

            ogg_stream_pagein (&stream, &page);
            const auto firstPage = pages++ == 0;

            ogg_packet packet;
            for (int got; ! finished && (got = ogg_stream_packetout (&stream, &packet)) != 0;)
            {
                // A stream is Vorbis when the first packet of its first page says so; a stream
                // of another kind (an index, video) is left to itself.
                if (headers == 0 && (got < 0 || ! vorbis_synthesis_idheader (&packet)))
                {
                    finished = true;
                    break;
                }

                static const char* const names[] { "identification", "comment", "setup" };

                if (got < 0)
                    return "is an Ogg Vorbis file with a gap in its " + juce::String (names[headers]) + " header";

                vorbis = true;

                if (headers == 2)
                {
                    const auto setup = VorbisSetupCheck::check (packet.packet, packet.bytes);
                    if (setup.damage.isNotEmpty())
                        return setup.damage;

                    if ((totals.heldBytes += setup.heldBytes) > maxHeldBytes)
                        return "is an Ogg Vorbis file whose headers take more than " + juce::String (maxHeldBytes >> 20) + " MB to hold";

                    if ((totals.codebookEntries += setup.codebookEntries) > maxCodebookEntries)
                        return "is an Ogg Vorbis file whose codebooks have more than " + juce::String (maxCodebookEntries) + " entries in all";
                }

                if (vorbis_synthesis_headerin (&info, &comment, &packet) != 0)
                    return "is an Ogg Vorbis file whose " + juce::String (names[headers]) + " header is damaged";

                if (++headers == 3)
                {
                    finished = true;
                    return describeUnbuildableDecoder();
                }
            }

            finished = finished || (firstPage && headers == 0);
            return {};
        }

        bool isVorbis() const noexcept      { return vorbis; }
        bool hasAllHeaders() const noexcept { return headers == 3; }

        /** Whether a page after the headers gave a granule position: the part holds audio. */
        bool hasAudio() const noexcept      { return holdsAudio; }

        /** The stream's channels and rate, once its identification header is in. */
        std::optional<AudioFormat> getFormat() const
        {
            return headers > 0 ? std::optional<AudioFormat> ({ info.channels, info.rate }) : std::nullopt;
        }

    private:
        /** libvorbis builds the decoder's codebooks only when the first packet is decoded, and
            one it cannot build is left half-built for the next attempt. VorbisSetupCheck has
            refused what it knows to fail; the decoder is built here all the same, so that
            whatever else this libvorbis cannot build is refused too. */
        juce::String describeUnbuildableDecoder()
        {
            vorbis_dsp_state decoder {};
            const auto built = vorbis_synthesis_init (&decoder, &info) == 0;
            vorbis_dsp_clear (&decoder);

            return built ? juce::String() : juce::String ("is an Ogg Vorbis file whose setup header libvorbis cannot build a decoder from");
        }

        ogg_stream_state stream {};
        vorbis_info info {};
        vorbis_comment comment {};
        int pages = 0, headers = 0;
        bool vorbis = false, finished = false, holdsAudio = false;
    };

    /** libogg's page finder over a file, read in pieces. */
    class PageReader
    {
    public:
        explicit PageReader (const juce::File& file) : in (file)  { ogg_sync_init (&sync); }
        ~PageReader()                                              { ogg_sync_clear (&sync); }

        bool openedOk() const noexcept { return in.openedOk(); }

        /** The next page whose checksum holds (libogg passes over anything else, as it does
            for libvorbisfile), or false at the end of the file. */
        bool next (ogg_page& page)
        {
            for (;;)
            {
                if (const auto found = ogg_sync_pageout (&sync, &page); found != 0)
                {
                    if (found > 0)
                        return true;

                    continue;
                }

                constexpr int pieceBytes = 65536;
                auto* buffer = ogg_sync_buffer (&sync, pieceBytes);
                const auto got = buffer != nullptr ? in.read (buffer, pieceBytes) : 0;
                if (got <= 0)
                    return false;

                ogg_sync_wrote (&sync, got);
            }
        }

    private:
        juce::FileInputStream in;
        ogg_sync_state sync {};
    };
}

juce::String OggVorbisCheck::describeDamage (const juce::File& file)
{
    PageReader reader (file);
    if (! reader.openedOk())
        return {};

    // A part of the file (one link of a chained file) is a run of pages that begin streams,
    // then the pages of those streams.
    std::map<int, std::unique_ptr<VorbisHeaders>> part;
    HeaderTotals totals;
    bool beginningPart = false;
    int parts = 0;

    const auto partHasVorbis = [&]
    {
        for (const auto& [serial, headers] : part)
            if (headers->isVorbis())
                return true;

        return false;
    };

    const auto describeVorbislessPart = [&]
    {
        return parts == 1 ? juce::String ("is an Ogg file that holds no Vorbis audio (only Ogg Vorbis is read)")
                          : "is a chained Ogg file whose part " + juce::String (parts) + " holds no Vorbis audio";
    };

    // Once a part has ended, its Vorbis streams must have come with all their headers.
    const auto describeUnfinishedPart = [&]
    {
        for (const auto& [serial, headers] : part)
            if (headers->isVorbis() && ! headers->hasAllHeaders())
                return juce::String (parts == 1 ? "is an Ogg Vorbis file that ends before its headers do"
                                                : "is a chained Ogg file whose part " + juce::String (parts) + " ends before its headers do");

        return juce::String();
    };

    // A part that is followed by another must hold audio: libvorbisfile looks for its start
    // in the next part, then fails to find the parts and leaves their headers allocated.
    const auto describeHeadersOnlyPart = [&]
    {
        for (const auto& [serial, headers] : part)
            if (headers->isVorbis() && ! headers->hasAudio())
                return "is a chained Ogg file whose part " + juce::String (parts) + " holds headers but no audio";

        return juce::String();
    };

    // JUCE's reader gives the whole file the channels and rate of its first part: a later part
    // with fewer channels is read past the end of what libvorbis decoded, and one at another
    // rate would play at the wrong speed (of one with more channels, the first ones play). Of
    // each part, libvorbisfile plays the first Vorbis stream that begins.
    std::optional<AudioFormat> firstFormat;
    bool partFormatSeen = false;

    const auto describeDisagreeingPart = [&] (const AudioFormat& format)
    {
        const auto where = "is a chained Ogg file whose part " + juce::String (parts);
        const auto why = juce::String (" (a chained file plays at its first part's channels and rate)");

        if (format.channels < firstFormat->channels)
            return where + " has fewer channels (" + juce::String (format.channels) + ") than part 1 (" + juce::String (firstFormat->channels) + ")" + why;

        if (format.rate != firstFormat->rate)
            return where + " runs at " + juce::String (format.rate) + " Hz and part 1 at " + juce::String (firstFormat->rate) + " Hz" + why;

        return juce::String();
    };

    ogg_page page;
    while (reader.next (page))
    {
        const auto serial = ogg_page_serialno (&page);

        if (ogg_page_bos (&page))
        {
            if (! beginningPart)
            {
                if (const auto unfinished = describeUnfinishedPart(); unfinished.isNotEmpty())
                    return unfinished;

                if (const auto headersOnly = describeHeadersOnlyPart(); headersOnly.isNotEmpty())
                    return headersOnly;

                part.clear();
                beginningPart = true;
                partFormatSeen = false;
                ++parts;
            }

            if (part.count (serial) != 0)
                return "is an Ogg file in which two streams begin with the same serial number";

            if (part.size() == maxStreamsPerPart)
                return "is an Ogg file that begins more than " + juce::String ((int) maxStreamsPerPart) + " streams at once";

            part.emplace (serial, std::make_unique<VorbisHeaders> (serial));
        }
        else
        {
            // Whether a stream is Vorbis shows on the page that begins it.
            if (beginningPart && ! partHasVorbis())
                return describeVorbislessPart();

            beginningPart = false;

            if (part.count (serial) == 0)
                return "is an Ogg file with a page of a stream that did not begin (a damaged page header)";
        }

        if (const auto damage = part[serial]->take (page, totals); damage.isNotEmpty())
            return damage;

        // A Vorbis stream's identification header is alone on the page that begins it.
        if (const auto format = part[serial]->getFormat(); format && ogg_page_bos (&page) && ! std::exchange (partFormatSeen, true))
        {
            if (! firstFormat)
                firstFormat = format;
            else if (const auto disagreeing = describeDisagreeingPart (*format); disagreeing.isNotEmpty())
                return disagreeing;
        }
    }

    if (parts > 0 && ! partHasVorbis())
        return describeVorbislessPart();

    return describeUnfinishedPart();
}
