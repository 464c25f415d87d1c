#include "AudioFileOpener.h"

#include "AudioSanity.h"
#include "BoundedFileRead.h"
#include "FlacFileReader.h"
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

    juce::uint32 readUInt32 (const juce::uint8* p, bool bigEndian) noexcept
    {
        return bigEndian ? juce::ByteOrder::bigEndianInt (p) : juce::ByteOrder::littleEndianInt (p);
    }

    /** A chunk's name as a message shows it: its letters and digits. */
    juce::String printableName (const juce::uint8* id)
    {
        juce::String name;
        for (int i = 0; i < 4; ++i)
            if (id[i] < 0x80 && juce::CharacterFunctions::isLetterOrDigit ((char) id[i]))
                name += (char) id[i];

        return name;
    }

    /** What a chunk holds that JUCE's readers act on before the opener sees the header they
        read: a count of AIFF markers or comments that the chunk cannot hold (JUCE reads on
        past it, adding four metadata strings for each of up to 65535), a WAV format chunk's
        channel count beyond what is read (JUCE builds a channel layout from it first), and
        XML text whose last character claims bytes past its end (JUCE's parser steps past
        them). */
    juce::String describeDamagedContent (juce::FileInputStream& in, const juce::uint8* id, juce::int64 body, juce::int64 size, Kind kind)
    {
        const auto is = [id] (const char* name) { return std::memcmp (id, name, 4) == 0; };

        if (kind == Kind::aiff && (is ("MARK") || is ("COMT")))
        {
            // Every marker (number, position, name) and every comment (time, marker, length,
            // text) takes 8 bytes or more after the count.
            juce::uint8 count[2] {};
            const auto read = size >= 2 && in.setPosition (body) && in.read (count, 2) == 2;
            const auto claimed = (juce::int64) juce::ByteOrder::bigEndianShort (count);

            if (! read || 2 + claimed * 8 > size)
                return "has a \"" + printableName (id) + "\" chunk of " + juce::String (size) + " bytes that claims "
                     + juce::String (claimed) + (is ("MARK") ? " markers" : " comments");
        }

        if (kind == Kind::wav && is ("fmt ") && size >= 4)
        {
            juce::uint8 fields[4] {};
            const auto channels = in.setPosition (body) && in.read (fields, 4) == 4 ? (int) juce::ByteOrder::littleEndianShort (fields + 2) : 0;

            if (channels > AudioFileOpener::maxChannels)
                return "has " + juce::String (channels) + " channels, and 1 to " + juce::String (AudioFileOpener::maxChannels) + " are read";
        }

        if (kind == Kind::wav && (is ("axml") || is ("iXML")))
        {
            juce::MemoryBlock text;
            if (in.setPosition (body) && in.readIntoMemoryBlock (text, (ssize_t) size) == (size_t) size
                 && ! TextDecoding::juceStepsStayWithin (text.getData(), text.getSize()))
                return "has an \"" + printableName (id) + "\" chunk that is not UTF-8 text";
        }

        return {};
    }

    /** Walks the chunks of a RIFF, RF64 or AIFF file: each one before the audio data must
        fit in the file (JUCE's readers allocate the size a chunk claims before reading it),
        and the 64-bit sizes of an RF64 file must be sizes a file can have. The data chunk
        may claim more than the file holds: its frames are counted from the file. */
    juce::String describeDamagedChunks (juce::FileInputStream& in, const Head& head, Kind kind)
    {
        const auto bigEndian = kind == Kind::aiff;
        const auto* audioChunk = kind == Kind::aiff ? "SSND" : "data";

        // The reader looks for chunks no further than the size the outer chunk gives.
        const auto fileSize = in.getTotalLength();
        auto walkEnd = fileSize;

        if (head.has (0, "RF64"))
        {
            // ds64: the RIFF size and the data size, each 64 bits, from byte 20 on.
            if (! head.has (12, "ds64") || head.size < 36)
                return "is an RF64 file without its size chunk";

            const auto riffSize = juce::ByteOrder::littleEndianInt64 (head.bytes + 20);
            const auto dataSize = juce::ByteOrder::littleEndianInt64 (head.bytes + 28);
            constexpr auto largest = (juce::uint64) 1 << 62;

            if (riffSize >= largest || dataSize >= largest)
                return "is an RF64 file whose header claims " + juce::String (juce::jmax (riffSize, dataSize)) + " bytes";

            walkEnd = juce::jmin (fileSize, (juce::int64) riffSize + 8);
        }
        else
        {
            walkEnd = juce::jmin (fileSize, (juce::int64) readUInt32 (head.bytes + 4, bigEndian) + 8);
        }

        for (juce::int64 position = 12; position < walkEnd && position + 8 <= fileSize;)
        {
            juce::uint8 chunk[8];
            if (! in.setPosition (position) || in.read (chunk, 8) != 8)
                break;

            const auto size = (juce::int64) readUInt32 (chunk + 4, bigEndian);
            const auto isAudio = std::memcmp (chunk, audioChunk, 4) == 0;

            // Past audio data that claims more than the file holds (or whose size an RF64
            // file keeps elsewhere) the reader has nothing more to read.
            if (isAudio && (size > fileSize - position - 8 || head.has (0, "RF64")))
                break;

            if (! isAudio && size > fileSize - position - 8)
                return "has a \"" + printableName (chunk) + "\" chunk of " + juce::String (size) + " bytes, more than the file holds";

            if (const auto damage = describeDamagedContent (in, chunk, position + 8, size, kind); damage.isNotEmpty())
                return damage;

            position += 8 + size + (size & 1);
        }

        return {};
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

    /** A FLAC file read as it is, except that the frame count its STREAMINFO gives reads as
        0 ("not known"): JUCE's reader then counts the frames by decoding the file. */
    class FlacWithoutFrameCount final : public juce::InputStream
    {
    public:
        explicit FlacWithoutFrameCount (const juce::File& file) : in (file) {}

        juce::int64 getTotalLength() override        { return in.getTotalLength(); }
        bool isExhausted() override                  { return in.isExhausted(); }
        juce::int64 getPosition() override           { return in.getPosition(); }
        bool setPosition (juce::int64 to) override   { return in.setPosition (to); }

        int read (void* destination, int bytes) override
        {
            const auto start = in.getPosition();
            const auto got = in.read (destination, bytes);
            auto* read = static_cast<juce::uint8*> (destination);

            // The count's 36 bits: the low half of byte 21 and bytes 22 to 25.
            for (auto i = juce::jmax (start, countStart); i < juce::jmin (start + got, countEnd); ++i)
                read[i - start] = i == countStart ? (juce::uint8) (read[i - start] & 0xf0) : 0;

            return got;
        }

    private:
        static constexpr juce::int64 countStart = 21, countEnd = 26;
        juce::FileInputStream in;
    };

    /** The frames a FLAC file's audio really decodes to, counted by decoding it. */
    juce::int64 flacFramesPresent (const juce::File& file)
    {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatReader> counting (flac.createReaderFor (new FlacWithoutFrameCount (file), true));
        return counting != nullptr ? counting->lengthInSamples : 0;
    }

    /** The frames an uncompressed file's data really holds: the memory-mapped reader knows
        where the data starts, and mapping the claimed length stops at the end of the file. */
    juce::int64 framesPresent (juce::AudioFormat& format, const juce::File& file, const juce::AudioFormatReader& reader)
    {
        // The mapped reader divides by the bytes a frame takes, which JUCE rounds down.
        if ((juce::int64) reader.numChannels * reader.bitsPerSample / 8 == 0)
            return 0;

        if (std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format.createMemoryMappedReader (file)); mapped != nullptr)
            return mapped->mapEntireFile() ? juce::jmin (reader.lengthInSamples, mapped->getMappedSection().getEnd()) : 0;

        return reader.lengthInSamples;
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
            if (const auto damage = describeDamagedChunks (in, head, content); damage.isNotEmpty())
                return refuse (damage);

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
        if (kind == Kind::flac)
            opened.reader = FlacFileReader::open (file);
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

    if (! (reader.sampleRate >= lowestSampleRate && reader.sampleRate <= highestSampleRate))
        return refuse ("its sample rate of " + (std::isfinite (reader.sampleRate) ? juce::String ((juce::int64) std::round (reader.sampleRate)) : juce::String ("(not a number)"))
                       + " Hz lies outside " + juce::String ((int) lowestSampleRate) + " to " + juce::String ((int) highestSampleRate) + " Hz");

    opened.frames = compressed ? juce::jmin (reader.lengthInSamples, compressedBytes * maxFramesPerCompressedByte)
                               : framesPresent (*format, file, reader);

   #if JUCE_USE_FLAC
    // A count beyond what music compresses to is checked by decoding: a damaged header would
    // otherwise make a few kilobytes play for minutes.
    if (dynamic_cast<juce::FlacAudioFormat*> (format.get()) != nullptr && opened.frames > compressedBytes * plausibleFramesPerFlacByte)
        opened.frames = juce::jmin (opened.frames, flacFramesPresent (file));
   #endif

    if (opened.frames <= 0)
        return refuse ("holds no audio frames");

    return juce::Result::ok();
}
