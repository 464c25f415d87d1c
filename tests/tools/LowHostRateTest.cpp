// A host running below 44.1 kHz (22.05 or 32 kHz in some hosts, 16 kHz from a headset's
// hands-free profile): the synthesizer, the clip player and the effects play at their pitch,
// time and tempo, rendered as lumenara-render renders, and the delay the resampling adds is
// reported to the host.

#include "ClipPlayerHosting.h"
#include "EffectHosting.h"
#include "RenderCli.h"
#include "RenderInProcess.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <functional>

namespace lowHostRateTest
{
namespace
{
    // Each of these is below 44.1 kHz. 22050 is exactly half of 44100, while 16000 and 32000 stand
    // to it as 160 and 320 to 441, so both a simple and an awkward resampling ratio are met.
    constexpr double lowRates[] { 16000.0, 22050.0, 32000.0 };

    /** Where the effects play right today, for what they should do at the low rates. */
    constexpr double referenceRate = 48000.0;

    struct Render
    {
        juce::AudioBuffer<float> audio;
        int latency = 0;
    };

    // The processor stays the caller's and its latency is read only after the render, when it has
    // been set up for this rate. A failed render is reported with EXPECT, since a fatal assertion
    // cannot be used in a function that returns a value.
    Render renderWith (juce::AudioProcessor& processor, lumenara::render::RenderOptions options)
    {
        options.bitDepth = 32;
        // The options are a copy, so the suffix never piles up in the caller's path: clip.wav
        // becomes clip-16000.wav, then clip-22050.wav. A second render under the same name and
        // rate takes the same path.
        options.output = options.output.getSiblingFile (options.output.getFileNameWithoutExtension() + "-"
                                                        + juce::String ((int) options.sampleRate) + ".wav");
        lumenara::render::OfflineRenderer renderer (processor, options);
        const auto result = renderinprocess::renderOnAudioThread (renderer);
        EXPECT_TRUE (result.wasOk()) << options.sampleRate << " Hz: " << result.getErrorMessage();
        return { rendercli::readWav (options.output), processor.getLatencySamples() };
    }

    Render renderSynth (const lumenara::render::RenderOptions& options)
    {
        // A new synthesizer for each render, so no voice or setting is carried from one rate to
        // the next.
        std::unique_ptr<juce::AudioProcessor> synth (createPluginFilter());
        return renderWith (*synth, options);
    }

    /** A stereo sine of hz at -12 dBFS for toneSeconds, then silence to totalSeconds. */
    juce::File writeSine (const juce::File& f, double rate, double hz, double toneSeconds, double totalSeconds)
    {
        juce::AudioBuffer<float> audio (2, (int) (totalSeconds * rate));
        audio.clear();
        for (int i = 0; i < (int) (toneSeconds * rate); ++i)
            for (int c = 0; c < 2; ++c)
                audio.setSample (c, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
        return rendercli::writeWav (f, audio, rate);
    }

    // One frame of 0.5 in both channels. Its place is truncated to a whole frame: 0.25 s at 22050
    // Hz is 5512.5, so frame 5512. A test that measures a delay from it must truncate in the same
    // way. atSeconds has to lie before totalSeconds.
    juce::File writeImpulse (const juce::File& f, double rate, double atSeconds, double totalSeconds)
    {
        juce::AudioBuffer<float> audio (2, (int) (totalSeconds * rate));
        audio.clear();
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, (int) (atSeconds * rate), 0.5f);
        return rendercli::writeWav (f, audio, rate);
    }

    /** Notes of one second each, a second and a quarter apart, at 120 bpm. */
    juce::File writeNotes (const juce::File& f, std::initializer_list<int> notes)
    {
        juce::MidiMessageSequence track;
        double start = 0.0;
        for (const auto note : notes)
        {
            // 120 bpm is two quarter notes a second, so 960 ticks a second are 480 to the quarter.
            // The second note starts at 1.25 s, tick 1200, and ends at tick 2160.
            track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), start * 960.0);
            track.addEvent (juce::MidiMessage::noteOff (1, note), (start + 1.0) * 960.0);
            start += 1.25;
        }
        track.sort();
        return rendercli::writeMidi (f, track);
    }

    /** The frequency of the first channel between two times, from its upward zero crossings. */
    double frequencyOf (const juce::AudioBuffer<float>& audio, double rate, double fromSeconds, double toSeconds)
    {
        const auto* d = audio.getReadPointer (0);
        const auto to = juce::jmin (audio.getNumSamples(), (int) (toSeconds * rate));
        double first = -1.0, last = -1.0;
        int crossings = 0;

        // Starts one frame late because each step also looks at the frame before it.
        for (int i = (int) (fromSeconds * rate) + 1; i < to; ++i)
        {
            // A frame of exactly zero counts as already up, so a crossing that lands on it is
            // counted once: the next frame has no negative one before it.
            if (! (d[i - 1] < 0.0f && d[i] >= 0.0f))
                continue;

            // The crossing is placed between the two frames by a straight line: -0.1 followed by
            // 0.3 gives a quarter of a frame after i - 1. The divisor cannot be zero, as the first
            // value is below zero and the second is not.
            last = (i - 1) + (double) d[i - 1] / ((double) d[i - 1] - (double) d[i]);
            if (first < 0.0)
                first = last;
            ++crossings;
        }

        // N crossings enclose N - 1 periods. Fewer than two give 0, which centsBetween turns into
        // a failure.
        return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
    }

    // How far hz lies from expected, in hundredths of a semitone. The 3 cents the tests allow are
    // about 0.76 Hz at 440 Hz. A frequency of 0, meaning none was found, gives a distance no
    // tolerance accepts.
    double centsBetween (double hz, double expected)
    {
        return hz > 0.0 ? 1200.0 * std::log2 (hz / expected) : 1.0e9;
    }

    /** The first frame from fromSeconds on whose magnitude reaches level, in seconds (-1: none). */
    double onsetAfter (const juce::AudioBuffer<float>& audio, double rate, double fromSeconds, float level)
    {
        const auto* d = audio.getReadPointer (0);
        for (int i = (int) (fromSeconds * rate); i < audio.getNumSamples(); ++i)
            if (std::abs (d[i]) >= level)
                return i / rate;
        return -1.0;
    }

    /** The rate of a 440 Hz tone's amplitude swings: the envelope (RMS over eleven of its
        periods, 25 ms, every millisecond) crossing its mean upward, from fromSeconds on. */
    double swingRateOf (const juce::AudioBuffer<float>& audio, double rate, double fromSeconds)
    {
        // Eleven periods of 440 Hz last 25 ms, so the window holds whole periods and the tone's
        // own wave hardly shows in the envelope. At 16 kHz it is 400 frames.
        const auto window = (int) (0.025 * rate);
        std::vector<float> envelope;
        for (double t = fromSeconds; (int) (t * rate) + window < audio.getNumSamples(); t += 0.001)
            envelope.push_back (audio.getRMSLevel (0, (int) (t * rate), window));

        double mean = 0.0;
        for (const auto e : envelope)
            mean += e;
        // Audio too short for one window leaves the envelope empty. The mean then has no meaning,
        // but the loop below does not run and the result is 0.
        mean /= (double) envelope.size();

        int first = -1, last = -1, crossings = 0;
        for (size_t i = 1; i < envelope.size(); ++i)
        {
            if (envelope[i - 1] < mean && envelope[i] >= mean)
            {
                if (first < 0)
                    first = (int) i;
                last = (int) i;
                ++crossings;
            }
        }

        // Envelope entries are 1 ms apart, so indices become seconds: five crossings spread over
        // 1000 entries are four swings in one second, 4 Hz.
        return crossings > 1 ? (crossings - 1) / ((last - first) * 0.001) : 0.0;
    }
}

TEST (LowHostRate, ASamplePlaysAtItsPitchOnAndOffItsKey)
{
    // A 440 Hz sine with its root on A4, played on A4 and a fifth above.
    const auto folder = lumenara::test::makeTempFolder ("low-rate-synth");
    // The sample keeps its 44.1 kHz at every host rate, so even the note on its key needs a rate
    // conversion. Its three seconds outlast the one-second notes.
    writeSine (folder.getChildFile ("sine.wav"), 44100.0, 440.0, 3.0, 3.0);
    const auto sfz = folder.getChildFile ("sine.sfz");
    ASSERT_TRUE (sfz.replaceWithText ("<region> sample=sine.wav pitch_keycenter=69 lokey=0 hikey=127\n"));

    lumenara::render::RenderOptions options;
    options.sfzFile = sfz;
    options.midiFile = writeNotes (folder.getChildFile ("notes.mid"), { 69, 76 });
    options.useDemoPhrase = false;
    options.seconds = 2.5;
    options.output = folder.getChildFile ("synth.wav");

    for (const auto rate : lowRates)
    {
        options.sampleRate = rate;
        const auto render = renderSynth (options);

        EXPECT_NEAR (centsBetween (frequencyOf (render.audio, rate, 0.3, 0.9), 440.0), 0.0, 3.0) << rate << " Hz: on its key";
        // The second note sounds from 1.25 to 2.25 s, and the window keeps clear of its start and
        // end. Seven semitones up is a factor of 1.498, so 659.26 Hz is expected.
        EXPECT_NEAR (centsBetween (frequencyOf (render.audio, rate, 1.55, 2.15), 440.0 * std::pow (2.0, 7.0 / 12.0)), 0.0, 3.0)
            << rate << " Hz: a fifth above";
    }
}

TEST (LowHostRate, AClipSyncedToATempoKeepsItsMeasuresAndItsPitch)
{
    // Two measures at 120 bpm: a 440 Hz tone for the first, silence for the second. At 100 bpm
    // the loop takes 4.8 s and plays 100/120 as fast.
    const auto folder = lumenara::test::makeTempFolder ("low-rate-clip");

    lumenara::render::RenderOptions options;
    options.processorName = "Sample Player";
    options.clipFile = writeSine (folder.getChildFile ("loop.wav"), 44100.0, 440.0, 2.0, 4.0);
    options.playMode = "loop";
    options.bpm = 100.0;
    options.useDemoPhrase = false;
    options.seconds = 6.0;
    options.output = folder.getChildFile ("clip.wav");

    for (const auto rate : lowRates)
    {
        options.sampleRate = rate;
        const auto player = lumenara::render::createClipPlayer();
        const auto render = renderWith (*player, options);

        // The tone fills the first 2.4 s at this tempo, so the window lies well within it. Its
        // expected pitch is 366.67 Hz, as the clip is slowed without correcting the pitch.
        EXPECT_NEAR (centsBetween (frequencyOf (render.audio, rate, 0.3, 1.5), 440.0 * 100.0 / 120.0), 0.0, 3.0) << rate << " Hz";
        // The search begins in the silence that runs from 2.4 to 4.8 s, so the first loud frame
        // belongs to the second pass.
        EXPECT_NEAR (onsetAfter (render.audio, rate, 3.0, 0.02), 4.8, 0.005) << rate << " Hz: the loop starts again";
    }
}

// The expected times are measured at the reference rate instead of being written down, so the test
// does not depend on the effects' default settings.
TEST (LowHostRate, ADelaysEchoAndATremolosSwingKeepTheirTimes)
{
    const auto folder = lumenara::test::makeTempFolder ("low-rate-effects");

    const auto render = [&folder] (const char* effect, double rate, const std::function<void (lumenara::render::RenderOptions&)>& input)
    {
        lumenara::render::InternalEffectEntry entry;
        EXPECT_TRUE (lumenara::render::findInternalEffect (effect, entry).wasOk());

        lumenara::render::RenderOptions options;
        options.processorName = effect;
        options.sampleRate = rate;
        options.useDemoPhrase = false;
        options.seconds = 3.0;
        options.output = folder.getChildFile (juce::String (effect) + ".wav");
        // Called last, so the input can add to or replace what is set above: an impulse file for
        // the delay, a tone for the tremolo.
        input (options);

        const auto processor = lumenara::render::createHostedEffect (entry.type);
        return renderWith (*processor, options).audio;
    };

    const auto impulseAt = [&folder] (double rate)
    {
        // The rate is captured by value because the returned function runs after impulseAt has
        // returned; a reference to its parameter would dangle. The folder belongs to the test and
        // outlives both.
        return [&folder, rate] (lumenara::render::RenderOptions& o)
        {
            o.inputWav = writeImpulse (folder.getChildFile ("impulse-" + juce::String ((int) rate) + ".wav"), rate, 0.25, 3.0);
        };
    };

    const auto tone = [] (lumenara::render::RenderOptions& o) { o.toneHz = 440.0; };

    /** The time from the impulse to the peak of its first echo (filtered, so taken within
        20 ms of where the echo starts). */
    const auto echoTime = [] (const juce::AudioBuffer<float>& audio, double rate)
    {
        // Timed from the impulse as it comes out, not from where it was put in, so a latency that
        // shifts impulse and echo alike drops out of the difference.
        const auto direct = onsetAfter (audio, rate, 0.0, 0.05f);
        const auto echo = onsetAfter (audio, rate, direct + 0.02, 0.005f);
        const auto* d = audio.getReadPointer (0);
        const auto from = (int) (echo * rate);
        auto loudest = from;
        for (int i = from; i < juce::jmin (audio.getNumSamples(), from + (int) (0.02 * rate)); ++i)
            if (std::abs (d[i]) > std::abs (d[loudest]))
                loudest = i;
        return loudest / rate - direct;
    };

    const auto echo = echoTime (render ("Delay", referenceRate, impulseAt (referenceRate)), referenceRate);
    // The first half second is left out, so the swing is measured once the tone has settled.
    const auto swing = swingRateOf (render ("Tremolo", referenceRate, tone), referenceRate, 0.5);
    ASSERT_GT (echo, 0.02);
    // swingRateOf gives 0 when it finds no swing. Without this check a tremolo that did nothing at
    // any rate would pass below, 0 against 0.
    ASSERT_GT (swing, 0.1);

    for (const auto rate : lowRates)
    {
        EXPECT_NEAR (echoTime (render ("Delay", rate, impulseAt (rate)), rate), echo, 0.002) << rate << " Hz";
        // The tolerance is a share of the rate itself: a swing of 5 Hz may differ by 0.1 Hz. The
        // echo's is a fixed 2 ms, 32 frames at 16 kHz.
        EXPECT_NEAR (swingRateOf (render ("Tremolo", rate, tone), rate, 0.5), swing, 0.02 * swing) << rate << " Hz";
    }
}

TEST (LowHostRate, TheResamplingsDelayIsReportedToTheHost)
{
    // "Gain" passes its input as it is: what delays the impulse is the resampling alone.
    const auto folder = lumenara::test::makeTempFolder ("low-rate-latency");

    lumenara::render::InternalEffectEntry gain;
    ASSERT_TRUE (lumenara::render::findInternalEffect ("Gain", gain).wasOk());

    for (const auto rate : { 16000.0, 22050.0, 32000.0, 44100.0, 48000.0 })
    {
        lumenara::render::RenderOptions options;
        options.processorName = "Gain";
        options.sampleRate = rate;
        options.useDemoPhrase = false;
        options.seconds = 1.0;
        options.inputWav = writeImpulse (folder.getChildFile ("impulse-" + juce::String ((int) rate) + ".wav"), rate, 0.25, 1.0);
        options.output = folder.getChildFile ("gain.wav");

        const auto processor = lumenara::render::createHostedEffect (gain.type);
        const auto render = renderWith (*processor, options);

        const auto* d = render.audio.getReadPointer (0);
        // Compared by magnitude, because resampling can spread the impulse over several frames,
        // some of them negative; the largest marks its centre.
        const auto peak = (int) (std::max_element (d, d + render.audio.getNumSamples(), [] (float a, float b) { return std::abs (a) < std::abs (b); }) - d);
        const auto delay = peak - (int) (0.25 * rate);

        if (rate >= 44100.0)
        {
            EXPECT_EQ (render.latency, 0) << rate << " Hz";
            EXPECT_EQ (delay, 0) << rate << " Hz";
        }
        else
        {
            EXPECT_GT (render.latency, 0) << rate << " Hz";
            // The reported latency is a whole number of frames, while the resampled peak may fall
            // between two, hence the one frame allowed.
            EXPECT_NEAR (delay, render.latency, 1) << rate << " Hz: the impulse comes out where the host is told";
        }

        // The synthesizer reports the same delay.
        std::unique_ptr<juce::AudioProcessor> synth (createPluginFilter());
        // prepareToPlay alone does not set what getSampleRate and getBlockSize answer, so the
        // details are given first. Nothing is rendered here: preparing must be enough for the
        // latency to be known.
        synth->setRateAndBufferSizeDetails (rate, 512);
        synth->prepareToPlay (rate, 512);
        EXPECT_EQ (synth->getLatencySamples(), render.latency) << rate << " Hz";
    }
}

/** One effect type per test, so that the renders of all of them run side by side. */
class EachEffectAtLowHostRates : public ::testing::TestWithParam<int> {};

TEST_P (EachEffectAtLowHostRates, ATonePlaysFiniteAndAsLoudAsAtFullRate)
{
    const auto type = GetParam();
    // The parameter is only a number; this puts the effect's name in each failure message.
    SCOPED_TRACE (InternalPlugin::getTypeName (type));
    const auto folder = lumenara::test::makeTempFolder ("low-rate-each-effect");

    auto options = renderinprocess::effectOnATone (type, folder, 1.0);
    ASSERT_TRUE (options.loadState.existsAsFile());

    const auto renderAt = [&] (double rate)
    {
        // Changes the shared options, which is harmless as each call sets the rate anew. The
        // processor is new each time, with the same saved state to load.
        options.sampleRate = rate;
        const auto processor = lumenara::render::createHostedEffect (type);
        return renderWith (*processor, options).audio;
    };

    const auto reference = renderAt (referenceRate);
    const auto referencePeak = reference.getMagnitude (0, reference.getNumSamples());
    const auto referenceLevel = reference.getRMSLevel (0, 0, reference.getNumSamples());

    for (const auto rate : lowRates)
    {
        const auto render = renderAt (rate);
        ASSERT_GT (render.getNumSamples(), 0) << rate << " Hz";

        // Gathered into one flag, so a render full of NaN gives one failure instead of one for
        // each sample.
        auto finite = true;
        for (int c = 0; c < render.getNumChannels(); ++c)
            for (int i = 0; i < render.getNumSamples(); ++i)
                finite &= std::isfinite (render.getSample (c, i));

        EXPECT_TRUE (finite) << rate << " Hz";
        // Loose bounds, since an effect may well sound somewhat different at a low rate. A
        // reference peak of 0.25 allows up to 0.51; the added 0.01 leaves room when the reference
        // is almost silent.
        EXPECT_LE (render.getMagnitude (0, render.getNumSamples()), 2.0f * referencePeak + 0.01f) << rate << " Hz";
        // A quarter of the reference level is 12 dB below it, which catches an effect that falls
        // silent or loses most of the tone.
        EXPECT_GE (render.getRMSLevel (0, 0, render.getNumSamples()), 0.25f * referenceLevel) << rate << " Hz";
    }
}

// The types come from the plugin's own list, so one added there is tested here without a change.
INSTANTIATE_TEST_SUITE_P (EveryType, EachEffectAtLowHostRates, ::testing::ValuesIn (InternalPlugin::getBuildableTypes()));

} // namespace lowHostRateTest
