#include "AudioFileOpener.h"

#include "AiffSustainLoop.h"
#include "AudioChunkWalk.h"
#include "AudioSanity.h"
#include "BoundedFileRead.h"
#include "FlacFileReader.h"
#include "Float64FileReader.h"
#include "Mp3AudioFormat.h"
#include "MpegAudioSignature.h"
#include "OggVorbisCheck.h"
#include "TextDecoding.h"

#include <cmath>
#include <cstring>

namespace
{
    /** The first bytes of a file, enough for every signature and the RF64 sizes. */
    struct Head
    {
        juce::uint8 bytes[40] {};
        size_t size = 0;

        bool has (size_t offset, const char* text) const noexcept
        {
            const auto n = std::strlen (text);
            return offset + n <= size && std::memcmp (bytes + offset, text, n) == 0;
        }
    };

    enum class Kind { unknown, wav, aiff, flac, ogg, mp3 };

    Kind kindOfContent (const Head& head) noexcept
    {
        if ((head.has (0, "RIFF") || head.has (0, "RF64")) && head.has (8, "WAVE"))  return Kind::wav;
        if (head.has (0, "FORM") && (head.has (8, "AIFF") || head.has (8, "AIFC")))   return Kind::aiff;
        if (head.has (0, "fLaC"))                                                     return Kind::flac;
        if (head.has (0, "OggS"))                                                     return Kind::ogg;
        return Kind::unknown;
    }

    Kind kindOfName (const juce::File& file)
    {
        const auto extension = file.getFileExtension().toLowerCase();
        if (extension == ".wav" || extension == ".wave" || extension == ".bwf")   return Kind::wav;
        if (extension == ".aif" || extension == ".aiff" || extension == ".aifc")  return Kind::aiff;
        if (extension == ".flac")                                                 return Kind::flac;
        if (extension == ".ogg" || extension == ".oga")                           return Kind::ogg;
        if (extension == ".mp3")                                                  return Kind::mp3;
        return Kind::unknown;
    }

    std::unique_ptr<juce::AudioFormat> createFormat (Kind kind)
    {
        switch (kind)
        {
            case Kind::wav:   return std::make_unique<juce::WavAudioFormat>();
            case Kind::aiff:  return std::make_unique<juce::AiffAudioFormat>();
           #if JUCE_USE_FLAC
            case Kind::flac:  return std::make_unique<juce::FlacAudioFormat>();
           #endif
           #if JUCE_USE_OGGVORBIS
            case Kind::ogg:   return std::make_unique<juce::OggVorbisAudioFormat>();
           #endif
            case Kind::mp3:   return std::make_unique<Mp3AudioFormat>();
            default:          return {};
        }
    }

    /** Whether the file is a web page: what a download answered by an error page holds. */
    bool isWebPage (const Head& head)
    {
        // Any bytes at all: decoded so that a lead byte cut off at the end is never stepped past.
        const auto text = TextDecoding::decode (head.bytes, head.size).trimStart().toLowerCase();
        return text.startsWith ("<!doctype html") || text.startsWith ("<html");
    }

    /** Where a FLAC file's audio frames start, after its metadata blocks, or -1 when a block
        runs past the end of the file. */
    juce::int64 flacAudioStart (juce::FileInputStream& in)
    {
        const auto fileSize = in.getTotalLength();

        for (juce::int64 position = 4; position + 4 <= fileSize;)
        {
            juce::uint8 header[4];
            if (! in.setPosition (position) || in.read (header, 4) != 4)
                return -1;

            position += 4 + (((juce::int64) header[1] << 16) | ((juce::int64) header[2] << 8) | header[3]);

            if (position > fileSize)
                return -1;

            if ((header[0] & 0x80) != 0)
                return position;
        }

        return -1;
    }

    /** The frames an uncompressed file's audio chunk really holds: those the reader counts,
        cut to the bytes the chunk claims that the file holds. */
    juce::int64 framesPresent (const juce::AudioFormatReader& reader, const AudioChunkWalk::Found& chunks, juce::int64 fileSize)
    {
        // JUCE's readers take a frame's bytes rounded down.
        const auto frameBytes = (juce::int64) reader.numChannels * reader.bitsPerSample / 8;

        if (frameBytes == 0 || chunks.audioStart < 0)
            return 0;

        return juce::jmin (reader.lengthInSamples, juce::jmin (chunks.audioBytes, fileSize - chunks.audioStart) / frameBytes);
    }

    /** What JUCE's reader gives of a file of 64-bit float samples (a loop, markers, text), read
        from the file as the walk mended it with a header of 32-bit ones. */
    juce::StringPairArray float64Metadata (const juce::File& file, const AudioChunkWalk::Found& chunks, juce::AudioFormat& format)
    {
        auto edits = chunks.edits;
        edits.push_back (chunks.encoding.asFloat32);

        const std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new AudioChunkView (file, std::move (edits)), true));
        return reader != nullptr ? reader->metadataValues : juce::StringPairArray();
    }

    /** A reader of the 64-bit float samples the walk found. */
    std::unique_ptr<juce::AudioFormatReader> openFloat64 (const juce::File& file, const AudioChunkWalk::Found& chunks, juce::AudioFormat& format)
    {
        const auto& encoding = chunks.encoding;
        Float64FileReader::Layout layout;
        layout.dataStart = juce::jmax ((juce::int64) 0, chunks.audioStart);
        layout.channels = encoding.channels;
        layout.sampleRate = encoding.sampleRate;
        layout.bigEndian = encoding.bigEndian;
        layout.frames = chunks.audioStart < 0 || encoding.channels < 1 ? 0 : chunks.audioBytes / (8 * encoding.channels);

        if (encoding.claimedFrames >= 0)
            layout.frames = juce::jmin (layout.frames, encoding.claimedFrames);

        return Float64FileReader::open (file, layout, format.getFormatName(), float64Metadata (file, chunks, format));
    }
}

void AudioFileOpener::registerFormats (juce::AudioFormatManager& formats)
{
    for (auto kind : { Kind::wav, Kind::aiff, Kind::flac, Kind::ogg, Kind::mp3 })
        if (auto format = createFormat (kind))
            formats.registerFormat (format.release(), kind == Kind::wav);
}

juce::Result AudioFileOpener::open (const juce::File& file, Opened& opened)
{
    opened = {};
    const auto path = file.getFullPathName();
    const auto refuse = [&path] (const juce::String& why) { return juce::Result::fail (path + ": " + why); };

    if (const auto usable = BoundedFileRead::check (file); usable.failed())
        return usable;

    Head head;
    Kind content = Kind::unknown;
    AudioChunkWalk::Found chunks;
    auto compressedBytes = file.getSize();
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return refuse ("the file cannot be opened");

        head.size = (size_t) juce::jmax (0, in.read (head.bytes, (int) sizeof (head.bytes)));
        content = kindOfContent (head);

        // Only a file that holds MPEG audio from near its start is MP3 by its content:
        // libmpg123 finds frames in anything.
        if (content == Kind::unknown && in.setPosition (0) && MpegAudioSignature::audioStart (in) >= 0)
            content = Kind::mp3;

        if (const auto tag = MpegAudioSignature::id3v2TagBytes (head.bytes, head.size); content == Kind::mp3 && tag > in.getTotalLength())
            return refuse ("has an ID3v2 tag of " + juce::String (tag) + " bytes, more than the file holds");

        if (content == Kind::wav || content == Kind::aiff)
        {
            chunks = AudioChunkWalk::walk (in, content == Kind::aiff ? AudioChunkWalk::Container::aiff
                                             : head.has (0, "RF64")  ? AudioChunkWalk::Container::rf64
                                                                     : AudioChunkWalk::Container::riff,
                                          maxChannels);
            if (chunks.damage.isNotEmpty())
                return refuse (chunks.damage);

            if (chunks.encoding.unread.isNotEmpty())
                return refuse ("holds " + chunks.encoding.unread + ", which is not read");

            for (const auto& skipped : chunks.skipped)
                juce::Logger::writeToLog (path + ": " + skipped);
        }

        if (content == Kind::flac)
        {
            const auto audioStart = flacAudioStart (in);
            if (audioStart < 0)
                return refuse ("is a FLAC file whose metadata runs past its end");

            compressedBytes -= audioStart;
        }
    }

    const auto named = kindOfName (file);
    std::unique_ptr<juce::AudioFormat> format;
    juce::String oggDamage;

    const auto tryKind = [&] (Kind kind)
    {
        if (kind == Kind::unknown || ! (named == kind || content == kind))
            return false;

        // libvorbisfile is handed only what it can decode to the end (it finds Ogg pages
        // wherever they start, so this holds for a file that only its name calls Ogg too).
        if (kind == Kind::ogg && (oggDamage = OggVorbisCheck::describeDamage (file)).isNotEmpty())
            return false;

        format = createFormat (kind);
        if (format == nullptr)
            return false;

        // libFLAC searches a stream to read from its middle: its reader is one whose reads end.
        // A WAV or AIFF reader is handed what the walk of its chunks mended.
        if (kind == Kind::flac)
            opened.reader = FlacFileReader::open (file);
        else if (kind == content && chunks.encoding.float64)
            opened.reader = openFloat64 (file, chunks, *format);
        else if (kind == content && (kind == Kind::wav || kind == Kind::aiff))
            opened.reader.reset (format->createReaderFor (new AudioChunkView (file, chunks.edits), true));
        else
            opened.reader.reset (format->createReaderFor (new juce::FileInputStream (file), true));

        return opened.reader != nullptr;
    };

    // The content's own format only where the name's refused it and the content says it is
    // another one (WAV data behind an ".mp3" name): never a guess at what a reader refused.
    if (! tryKind (named) && (content == named || ! tryKind (content)))
    {
        if (oggDamage.isNotEmpty())
            return refuse (oggDamage);

        if (isWebPage (head))
            return refuse ("is a web page (HTML), not audio: what a download answered by an error page holds");

        if (content == Kind::mp3)
            return refuse ("is an MP3 file in which libmpg123 finds no audio frame it can decode");

        if (content == Kind::flac)
            return refuse ("is a FLAC file whose frames libFLAC cannot decode as its STREAMINFO describes them");

        if (named == Kind::mp3)
            return refuse ("is named as an MP3 file but begins with neither an ID3v2 tag nor an MPEG audio frame");

        return refuse ("not an audio file that can be read (WAV, AIFF, FLAC, Ogg Vorbis or MP3)");
    }

    auto& reader = *opened.reader;

    if (const auto unreadable = AudioSanity::describeUnreadableFormat (reader); unreadable.isNotEmpty())
        return refuse (unreadable);

    // Compared unsigned: JUCE's readers take the count as a signed 16-bit value, so 0xf201
    // channels come as nearly 2^32.
    if (reader.numChannels < 1 || reader.numChannels > (unsigned int) maxChannels)
        return refuse ("has " + juce::String (reader.numChannels) + " channels, and 1 to " + juce::String (maxChannels) + " are read");

    const auto compressed = dynamic_cast<juce::WavAudioFormat*> (format.get()) == nullptr
                         && dynamic_cast<juce::AiffAudioFormat*> (format.get()) == nullptr;

    // JUCE's WAV and AIFF readers step through whole bytes: a 6-bit sample takes 0 of them.
    if (reader.bitsPerSample < 1 || reader.bitsPerSample > 64 || (! compressed && reader.bitsPerSample % 8 != 0))
        return refuse ("declares " + juce::String (reader.bitsPerSample) + "-bit samples");

    // An AIFF file's rate is an 80-bit float: one far beyond any integer is shown as a float.
    if (! (reader.sampleRate >= lowestSampleRate && reader.sampleRate <= highestSampleRate))
        return refuse ("its sample rate of " + (! std::isfinite (reader.sampleRate)       ? juce::String ("(not a number)")
                                                : std::abs (reader.sampleRate) < 1.0e15 ? juce::String ((juce::int64) std::round (reader.sampleRate))
                                                                                        : juce::String (reader.sampleRate))
                       + " Hz lies outside " + juce::String ((int) lowestSampleRate) + " to " + juce::String ((int) highestSampleRate) + " Hz");

    opened.frames = compressed ? juce::jmin (reader.lengthInSamples, compressedBytes * maxFramesPerCompressedByte)
                               : framesPresent (reader, chunks, file.getSize());

   #if JUCE_USE_FLAC
    // A count beyond what music compresses to is checked by decoding: a damaged header would
    // otherwise make a few kilobytes play for minutes.
    if (dynamic_cast<juce::FlacAudioFormat*> (format.get()) != nullptr && opened.frames > compressedBytes * plausibleFramesPerFlacByte)
        opened.frames = juce::jmin (opened.frames, FlacFileReader::countFrames (file));
   #endif

    if (opened.frames <= 0)
        return refuse ("holds no audio frames");

    if (dynamic_cast<juce::AiffAudioFormat*> (format.get()) != nullptr)
        AiffSustainLoop::addFrames (reader.metadataValues);

    return juce::Result::ok();
}
