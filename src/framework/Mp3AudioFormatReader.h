#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

struct mpg123_handle_struct;

/** Reads MPEG audio (MP3, and layers I and II) through libmpg123 from a JUCE input stream, as
    32-bit floats at the stream's own rate, with the channels of its first frame.

    - Gapless: a file's encoder delay and padding, which LAME's Info tag gives, are left out,
      so a file made from 2.000 s of audio reads as 2.000 s.
    - ID3v2, ID3v1 and APE tags are skipped.
    - The length is counted from the frames themselves when the reader is made (libmpg123's
      scan reads every frame's header, not its audio): a Xing or Info header's count is not
      believed over the file, whose frames a damaged count would make play for hours, and a
      file cut short would end in silence. What is counted is what a decode gives.
    - A read at any position gives the samples a decode from the start gives there, within
      float rounding (the filter bank may round a last bit another way after a new start). A
      layer III frame takes part of its data from the frames before it (the bit reservoir), so
      a read that does not go on from the last one starts decoding that far before it.
    - Files joined end to end (podcasts and audiobooks are joined so) read to the end of
      their last part, with each part's encoder delay and padding kept. A later part in the
      other channel count is converted to the first's; where a part has another rate, or frames
      of another length (another layer or MPEG version), the file reads only as far as its
      first part ends, so the format stays what the reader reports.
    - The decoder reads from the first frame (MpegAudioSignature): a stream capture that
      begins inside a frame, or audio behind some junk, is read from its first whole frame.

    create() refuses a stream that does not hold MPEG audio (MpegAudioSignature), that
    cannot be searched, or in which libmpg123 finds no frame it can decode. A reader is used
    by one thread at a time, as every JUCE reader is: reads decode into memory taken when it
    was made, and allocate nothing. It owns its stream. */
class Mp3AudioFormatReader final : public juce::AudioFormatReader
{
public:
    static constexpr const char* formatName = "MP3 file";

    /** A reader of the stream, which it then owns; nullptr when the stream is refused, which
        is then deleted when deleteStreamIfRefused is true and left to the caller otherwise. */
    static std::unique_ptr<Mp3AudioFormatReader> create (juce::InputStream* stream, bool deleteStreamIfRefused);

    ~Mp3AudioFormatReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    explicit Mp3AudioFormatReader (juce::InputStream* stream);

    /** Sets the decoder up on the stream's MPEG audio, which starts at audioStart, and counts
        its frames; false when it is refused. */
    bool openDecoder (juce::int64 audioStart);

    /** How the decoder reads a stream: gapless, with every part of a stream of joined parts
        read whole, or stopping where the first part ends. */
    enum class Decode { gapless, joinedParts, firstPart };

    /** Makes a new decoder that reads the audio from its start, and counts its frames. */
    bool startDecoder (Decode);

    /** Whether the decoder found frames after where the first ones' Info header says they end,
        or frames of another stream, when it counted them. */
    bool isJoined() const noexcept;

    /** Whether every frame has the first one's rate and samples per frame. The decoder is
        read to the end of the stream, and is not to decode after. */
    bool keepsItsFormat();

    /** Makes position the next sample decoded, as a decode from the start would give it. */
    bool moveTo (juce::int64 sample);

    /** Decodes and drops frames; false when the stream ends first. */
    bool skip (juce::int64 frames);

    /** Decodes up to maxFrames frames into `decoded`: how many came (0 at the end). */
    int decode (int maxFrames);

    struct DecoderDeleter { void operator() (mpg123_handle_struct*) const noexcept; };

    /** The input stream from where its MPEG audio starts: what the decoder reads. */
    std::optional<juce::SubregionStream> audio;

    std::unique_ptr<mpg123_handle_struct, DecoderDeleter> decoder;

    /** Interleaved frames as libmpg123 gives them, room for decodedCapacity. */
    juce::HeapBlock<float> decoded;
    static constexpr int decodedCapacity = 4096;

    /** The sample the next decode gives; -1 when a read failed and it is not known. */
    juce::int64 position = 0;

    /** How far before a sample a decode must start to give it as a decode from the start. */
    juce::int64 leadIn = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mp3AudioFormatReader)
};
