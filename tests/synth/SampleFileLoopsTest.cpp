// The loop a sample file holds, played as the file defines it: a WAV sampler chunk's end is the
// loop's last frame, in every encoding; a loop the file's audio cannot hold is mended or is no
// loop; and no frame a loop plays again is faded.

#include "SynthTestSupport.h"

#include <cstring>

namespace sampleFileLoopsTest
{
using namespace synthtest;

namespace
{
    constexpr double fileRate = 44100.0;
    constexpr int period = 100;   // 441 Hz at 44.1 kHz, exactly

    double toneAt (int frame) noexcept
    {
        return 0.5 * std::sin (juce::MathConstants<double>::twoPi * (frame % period) / period);
    }

    /** How a WAV file holds its samples. */
    struct Encoding
    {
        int bits;
        bool floating;
    };

    void writeSample (juce::MemoryOutputStream& out, Encoding e, double v)
    {
        if (e.floating)
        {
            if (e.bits == 64) out.writeDouble (v); else out.writeFloat ((float) v);
            return;
        }

        const auto full = (double) ((juce::int64 (1) << (e.bits - 1)) - 1);
        const auto value = (juce::int64) std::lround (v * full);

        if (e.bits == 8)
            out.writeByte ((char) (value + 128));   // 8-bit WAV samples are unsigned
        else
            for (int b = 0; b < e.bits / 8; ++b)
                out.writeByte ((char) ((value >> (8 * b)) & 0xff));
    }

    /** A mono 44.1 kHz WAV (or RF64) of the 441 Hz tone, with a sampler chunk holding one
        forward loop from first to last, the last frame played: as a loop editor writes it. */
    juce::MemoryBlock loopedWav (Encoding e, int frames, juce::uint32 first, juce::uint32 last, bool rf64 = false)
    {
        juce::MemoryOutputStream data;
        for (int i = 0; i < frames; ++i)
            writeSample (data, e, toneAt (i));

        juce::MemoryOutputStream smpl;
        for (const auto value : { 0u, 0u, (juce::uint32) (1.0e9 / fileRate), 60u, 0u, 0u, 0u, 1u, 0u,   // one loop
                                  0u, 0u, first, last, 0u, 0u })                                        // forward, for ever
            smpl.writeInt ((int) value);

        juce::MemoryOutputStream body;
        body.write ("WAVE", 4);

        if (rf64)
        {
            body.write ("ds64", 4);
            body.writeInt (28);
            body.writeInt64 (0);   // the RIFF size, set below
            body.writeInt64 ((juce::int64) data.getDataSize());
            body.writeInt64 (frames);
            body.writeInt (0);
        }

        const auto bytes = e.bits / 8;
        body.write ("fmt ", 4);
        body.writeInt (16);
        body.writeShort (e.floating ? 3 : 1);
        body.writeShort (1);
        body.writeInt ((int) fileRate);
        body.writeInt ((int) fileRate * bytes);
        body.writeShort ((short) bytes);
        body.writeShort ((short) e.bits);
        body.write ("data", 4);
        body.writeInt (rf64 ? -1 : (int) data.getDataSize());
        body << data.getMemoryBlock();
        if (data.getDataSize() % 2 != 0)
            body.writeByte (0);
        body.write ("smpl", 4);
        body.writeInt ((int) smpl.getDataSize());
        body << smpl.getMemoryBlock();

        auto bodyBytes = body.getMemoryBlock();
        if (rf64)
        {
            const auto riffSize = (juce::int64) bodyBytes.getSize();
            std::memcpy (static_cast<char*> (bodyBytes.getData()) + 12, &riffSize, sizeof riffSize);
        }

        juce::MemoryOutputStream file;
        file.write (rf64 ? "RF64" : "RIFF", 4);
        file.writeInt (rf64 ? -1 : (int) bodyBytes.getSize());
        file << bodyBytes;
        return file.getMemoryBlock();
    }

    /** A 16-bit mono AIFF of the tone whose sustain loop runs between markers at from and to,
        through JUCE's writer. A marker stands between frames: the loop is from to to - 1. */
    void writeLoopedAiff (const juce::File& file, int frames, int from, int to)
    {
        juce::StringPairArray markers;
        for (const auto& [key, value] : { std::pair { "NumCuePoints", juce::String ("2") }, { "Cue0Identifier", "1" },
                                          { "Cue0Offset", juce::String (from) }, { "Cue1Identifier", "2" }, { "Cue1Offset", juce::String (to) },
                                          { "MidiUnityNote", "60" }, { "Loop0Type", "1" }, { "Loop0StartIdentifier", "1" },
                                          { "Loop0EndIdentifier", "2" } })
            markers.set (key, value);

        file.deleteFile();
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::AiffAudioFormat().createWriterFor (new juce::FileOutputStream (file), fileRate,
                                                                                                  1, 16, markers, 0));
        juce::AudioBuffer<float> audio (1, frames);
        for (int i = 0; i < frames; ++i)
            audio.setSample (0, i, (float) toneAt (i));

        ASSERT_TRUE (writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, frames)) << file.getFileName();
    }

    /** The RMS of every whole output period of the tone (48000 / 441 frames) from start to end,
        the smallest and the largest: a level that holds keeps them together. */
    juce::Range<double> periodLevels (const juce::AudioBuffer<float>& out, int start, int end)
    {
        constexpr auto outputPeriod = 48000.0 / 441.0;
        auto lowest = 1.0e9, highest = 0.0;

        for (double at = start; at + outputPeriod < end; at += outputPeriod)
        {
            const auto level = rms (out, 0, (int) at, (int) outputPeriod);
            lowest = juce::jmin (lowest, level);
            highest = juce::jmax (highest, level);
        }

        return { lowest, highest };
    }
}

class SampleFileLoopsTest : public SynthTest
{
protected:
    void SetUp() override { prepare (48000.0, 512); }

    /** The tone file played at its own pitch: a note held for the render, or released at once
        when the file holds no loop that plays. */
    juce::AudioBuffer<float> hold (const juce::String& sample)
    {
        EXPECT_TRUE (loadSfz ("<region> sample=" + sample + " pitch_keycenter=60")) << sample << ": " << synth->getSfzInstrument().getMessages().joinIntoString ("; ");
        synth->getSynthesiser().turnOffAllVoices (false);
        return play (72000, { { 0, on (60) } });
    }
};

TEST_F (SampleFileLoopsTest, ALoopPlaysAsItsFileDefinesIt)
{
    // 441 Hz, looped over one period (frames 1000 to 1099) in every encoding a WAV holds, and
    // in an RF64 file, held at its root: 441 Hz (within what loop points on whole frames at
    // 96 kHz allow, as the AIFF control shows), at a level that holds. A loop one frame short
    // plays 444 Hz and clicks once a cycle.
    writeLoopedAiff (folder.getChildFile ("control.aiff"), 10000, 1000, 1100);

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;   // empty: written above
    } cases[] {
        { "control.aiff", {} },
        { "pcm8.wav", loopedWav ({ 8, false }, 10000, 1000, 1099) },
        { "pcm16.wav", loopedWav ({ 16, false }, 10000, 1000, 1099) },
        { "pcm24.wav", loopedWav ({ 24, false }, 10000, 1000, 1099) },
        { "pcm32.wav", loopedWav ({ 32, false }, 10000, 1000, 1099) },
        { "float32.wav", loopedWav ({ 32, true }, 10000, 1000, 1099) },
        { "float64.wav", loopedWav ({ 64, true }, 10000, 1000, 1099) },
        { "rf64.wav", loopedWav ({ 16, false }, 10000, 1000, 1099, true) },
    };

    double controlLevel = 0.0;

    for (const auto& c : cases)
    {
        if (c.bytes.getSize() > 0)
            ASSERT_TRUE (folder.getChildFile (c.name).replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        const auto out = hold (c.name);
        const auto hz = measureFrequency (out, 0, 12000, 48000, 48000.0);
        EXPECT_NEAR (cents (hz, 441.0), 0.0, 4.0) << c.name << ": " << hz << " Hz";

        const auto levels = periodLevels (out, 12000, 60000);
        EXPECT_GT (levels.getStart(), 0.98 * levels.getEnd()) << c.name;

        if (controlLevel == 0.0)
            controlLevel = levels.getEnd();

        EXPECT_NEAR (levels.getEnd(), controlLevel, 0.02 * controlLevel) << c.name;
    }
}

TEST_F (SampleFileLoopsTest, ALoopTheAudioCannotHoldIsMendedOrNone)
{
    // The tone, looped over one period further in: the level a held loop plays at.
    const auto referenceBytes = loopedWav ({ 16, false }, 10000, 1000, 1099);
    ASSERT_TRUE (folder.getChildFile ("reference.wav").replaceWithData (referenceBytes.getData(), referenceBytes.getSize()));
    const auto reference = periodLevels (hold ("reference.wav"), 12000, 60000).getEnd();
    ASSERT_GT (reference, 1.0e-3);

    const struct
    {
        const char* name;
        int frames;
        juce::uint32 first, last;
        double heldUntil;       // seconds the tone sounds at the reference level
        double holdsAtLeast;    // of the highest level, through that time: 1 where nothing breaks the tone
    } cases[] {
        // A single cycle from the first frame, as waveform instruments are built: no fade in
        // to ramp it, on any pass.
        { "from-the-first-frame.wav", 10000, 0, 99, 1.5, 0.98 },
        // To the file's last frame (200 periods, looped from the 10th): no fade out dipping at
        // each wrap.
        { "to-the-last-frame.wav", 20000, 1000, 19999, 1.5, 0.98 },
        // Past the audio: ends at its last frame (half a period's jump at each wrap) rather than
        // falling silent until the loop's end comes round.
        { "past-the-end.wav", 22050, 5000, 50000, 1.5, 0.7 },
        // Reversed: no loop, so the half second plays whole, once.
        { "reversed.wav", 22050, 15000, 5000, 0.45, 0.98 },
    };

    for (const auto& c : cases)
    {
        const auto bytes = loopedWav ({ 16, false }, c.frames, c.first, c.last);
        ASSERT_TRUE (folder.getChildFile (c.name).replaceWithData (bytes.getData(), bytes.getSize()));

        const auto out = hold (c.name);
        const auto until = (int) (c.heldUntil * 48000.0);
        const auto levels = periodLevels (out, 6000, until);
        EXPECT_NEAR (levels.getEnd(), reference, 0.02 * reference) << c.name;
        EXPECT_GT (levels.getStart(), c.holdsAtLeast * levels.getEnd()) << c.name;

        if (c.heldUntil < 1.0)
            EXPECT_LT (rms (out, 0, 28800, 36000), 1.0e-4) << c.name << ": it plays once, to its end";
    }
}
}
