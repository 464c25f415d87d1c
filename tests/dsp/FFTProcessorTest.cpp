#include "dsp/AutoFilterProcessor.h"
#include "dsp/views/FFTGraphView.h"
#include "dsp/FFTProcessor.h"
#include "framework/globals.h"
#include "DspTestSignals.h"
#include "FFTTestSupport.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace fFTProcessorTest
{
namespace
{
    constexpr double rate = 44100.0;

    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    juce::AudioBuffer<float> stereoBlock (const std::vector<float>& left, const std::vector<float>& right)
    {
        juce::AudioBuffer<float> block (2, (int) left.size());
        block.copyFrom (0, 0, left.data(), (int) left.size());
        block.copyFrom (1, 0, right.data(), (int) right.size());
        return block;
    }

    /** Feeds a sine in blocks of 512 through the framework block, as an owner would. */
    void feedSine (FFTProcessor& engine, double frequency, int numSamples, double amplitude = 0.5)
    {
        const auto wave = dsptest::sine (numSamples, frequency, rate, amplitude);
        juce::MidiBuffer midi;

        for (int start = 0; start + 512 <= numSamples; start += 512)
        {
            std::vector<float> part (wave.begin() + start, wave.begin() + start + 512);
            auto block = stereoBlock (part, part);
            engine.processBlock (block, midi);
        }
    }

    int loudestBand (const float* bands, int numBands)
    {
        return (int) (std::max_element (bands, bands + numBands) - bands);
    }

    int expectedBandFor (double frequency, int numBands)
    {
        // Each band's triangle is centred on its lower edge, so a tone peaks in the band that
        // starts at (or just below) its frequency.
        return (int) std::floor (SpectrumRange::convertSpectrumNormalized_Mel (20.0f, 20000.0f, (float) frequency) * (float) numBands);
    }
}

//==============================================================================
TEST (FFTProcessor, ResolutionIsTheNextPowerOfTwoAndOnlyAChangeIsAnnounced)
{
    FFTProcessor engine;
    ChangeCounter counter;
    engine.addChangeListener (&counter);
    lumenara::test::pumpMessages (20);
    counter.count = 0;

    EXPECT_EQ (engine.getFFTSize(), 2048);

    engine.setResolution (2048);
    lumenara::test::pumpMessages (20);
    EXPECT_EQ (counter.count, 0);

    engine.setResolution (4000);
    lumenara::test::pumpMessages (20);
    EXPECT_EQ (engine.getFFTSize(), 4096);
    EXPECT_EQ (counter.count, 1);

    // Before it is prepared the engine counts at 44.1 kHz.
    const std::pair<float, int> lengths[] { { 100.0f, 8192 }, { 50.0f, 4096 }, { 250.0f, 16384 }, { 6.0f, 512 } };

    for (const auto& [ms, size] : lengths)
    {
        engine.setResMs (ms);
        EXPECT_EQ (engine.getFFTSize(), size) << ms << " ms";
    }

    engine.removeChangeListener (&counter);
}

TEST (FFTProcessor, TransformPutsASinePeakInItsBinAndInvertsExactly)
{
    FFTProcessor engine;
    const auto n = engine.getFFTSize();
    constexpr int bin = 100;

    const auto wave = dsptest::sine (n, bin * rate / n, rate);
    juce::Array<std::complex<float>> spectrum;
    spectrum.resize (n);

    for (const auto windowed : { false, true })
    {
        engine.calculateFFT (wave.data(), spectrum, windowed);

        int peak = 0;
        for (int i = 1; i <= n / 2; ++i)
            if (std::abs (spectrum[i]) > std::abs (spectrum[peak]))
                peak = i;

        EXPECT_EQ (peak, bin);
        // A unit sine gives N / 2 at its bin; the Hann window halves that.
        EXPECT_NEAR (std::abs (spectrum[bin]), windowed ? n / 4.0 : n / 2.0, n * 1.0e-4);
    }

    // Against a plain DFT at a few bins of a noise signal.
    std::vector<float> noise ((size_t) n);
    juce::Random random (7);
    for (auto& x : noise)
        x = random.nextFloat() * 2.0f - 1.0f;

    engine.calculateFFT (noise.data(), spectrum, false);

    for (const auto k : { 0, 1, 37, 512, n / 2 })
    {
        const auto reference = dsptest::dftAt (noise.data(), n, (double) k, (double) n);
        EXPECT_NEAR (spectrum[k].real(), reference.real(), 1.0e-2) << k;
        EXPECT_NEAR (spectrum[k].imag(), reference.imag(), 1.0e-2) << k;
    }

    // The inverse uses the non-negative half and gives the signal back.
    std::vector<float> back ((size_t) n);
    engine.inverseFFT (back.data(), spectrum);

    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (back[(size_t) i], noise[(size_t) i], 1.0e-5) << i;
}

TEST (FFTProcessor, MelBandsFollowTheSharedRangeAndMarkBandsWithoutBins)
{
    // Band b spans the mel range's proportions b / B to (b + 1) / B; with too few bins below
    // a band's edge it reports -1.
    const std::tuple<int, int> cases[] { { 2048, 63 }, { 512, 123 } };

    for (const auto& [n, emptyBands] : cases)
    {
        juce::Array<std::complex<float>> flat;
        flat.insertMultiple (0, { 1.0f, 0.0f }, n);

        std::vector<float> bands (256);
        FFTProcessor::buildMelSpec (flat, bands.data(), 256, (float) rate, nullptr, false);

        EXPECT_EQ (std::count (bands.begin(), bands.end(), -1.0f), emptyBands) << n;

        if (n == 2048)
        {
            for (int b = 0; b < 8; ++b)
                EXPECT_EQ (bands[(size_t) b], -1.0f) << b;
            for (int b = 8; b < 11; ++b)
                EXPECT_GT (bands[(size_t) b], 0.0f) << b;
        }
    }

    // One bin of magnitude 1: a band gives it the weight of a triangle of one band width,
    // centred on the band's lower edge.
    constexpr int n = 2048, numBands = 64, hotBin = 150;
    juce::Array<std::complex<float>> single;
    single.insertMultiple (0, {}, n);
    single.set (hotBin, { 0.0f, 1.0f });

    std::vector<float> bands (numBands);
    juce::Array<float> phases;
    phases.insertMultiple (0, 0.0f, numBands);
    FFTProcessor::buildMelSpec (single, bands.data(), numBands, (float) rate, &phases, false);

    const auto binHz = rate / 2.0 * hotBin / (n / 2);

    for (int b = 0; b < numBands; ++b)
    {
        const auto low = (double) SpectrumRange::convertSpectrumFullRange_Mel (20.0f, 20000.0f, (float) b / numBands);
        const auto high = (double) SpectrumRange::convertSpectrumFullRange_Mel (20.0f, 20000.0f, (float) (b + 1) / numBands);
        const auto width = high - low;

        if (bands[(size_t) b] == -1.0f)
            continue;

        EXPECT_NEAR (bands[(size_t) b], juce::jmax (0.0, 1.0 - std::abs (low - binHz) / width), 1.0e-3) << b;

        if (bands[(size_t) b] > 0.0f)
            EXPECT_NEAR (phases[b], juce::MathConstants<float>::halfPi, 1.0e-5) << b;
    }
}

//==============================================================================
TEST (FFTProcessor, BlockLeavesTheAudioAloneAndQueuesTheNewestMonoSamples)
{
    FFTProcessor engine;
    engine.prepareToPlay (rate, 512);
    juce::MidiBuffer midi;

    juce::Random random (3);
    juce::AudioBuffer<float> block (2, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            block.setSample (c, i, random.nextFloat() - 0.5f);

    // The framework's stages glide in over the first blocks; after that the engine is
    // transparent.
    for (int warmUp = 0; warmUp < 40; ++warmUp)
    {
        auto scratch = block;
        engine.processBlock (scratch, midi);
    }

    engine.getMelSpectrum (16, true);
    auto processed = block;
    engine.processBlock (processed, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR (processed.getSample (c, i), block.getSample (c, i), 1.0e-6f);

    EXPECT_EQ (engine.getNumReadyInQueue(), 512);
    EXPECT_NE (engine.getLastBlockTime(), 0u);

    // A block longer than the transform queues only what one transform can use. (The
    // framework's block hands over segments of its control grid; the engine's own gets the
    // whole block.)
    engine.getMelSpectrum (16, true);
    juce::AudioBuffer<float> longBlock (2, 4096);
    longBlock.clear();   // silence still feeds the views
    engine.processBlock_internal (longBlock, midi);
    EXPECT_EQ (engine.getNumReadyInQueue(), 2047);

    // Switched off: no samples and no time stamp.
    engine.getMelSpectrum (16, true);
    engine.enabledParam.setParamValue (0.0f);
    const auto stamp = engine.getLastBlockTime();
    juce::Thread::sleep (5);
    engine.processBlock (block, midi);
    EXPECT_EQ (engine.getNumReadyInQueue(), 0);
    EXPECT_EQ (engine.getLastBlockTime(), stamp);
}

TEST (FFTProcessor, SilenceAtRestShowsWhatProcessedSilenceShows)
{
    // Two engines hear the same tone, then the same silence: one processes it, the other takes
    // it at rest (processSilence, which stops queueing zeros once a whole transform of them has
    // gone in). A reader takes a spectrum whenever a quarter of a transform waits, as the
    // spectrum view does, looking every block, every third block, or only after it was away
    // while the queue filled up: both readers hold the same spectrum throughout, silence at
    // the end, and the engine at rest keeps stamping its blocks.
    constexpr int numBands = 64;

    struct Reader
    {
        std::vector<float> held = std::vector<float> (numBands, 0.0f);

        void look (FFTProcessor& engine)
        {
            if (engine.getNumReadyInQueue() < engine.getFFTSize() / 4)
                return;
            const auto* bands = engine.getMelSpectrum (numBands, true);
            held.assign (bands, bands + numBands);
        }
    };

    const std::vector<std::function<bool (int)>> schedules { [] (int) { return true; },
                                                            [] (int block) { return block % 3 == 2; },
                                                            [] (int block) { return block >= 25; } };

    for (size_t schedule = 0; schedule < schedules.size(); ++schedule)
    {
        FFTProcessor processed, resting;
        Reader processedView, restingView;
        juce::MidiBuffer midi;

        for (auto* engine : { &processed, &resting })
        {
            engine->prepareToPlay (rate, 512);
            feedSine (*engine, 1000.0, 6144);
        }

        processedView.look (processed);
        restingView.look (resting);

        for (int block = 0; block < 60; ++block)
        {
            juce::AudioBuffer<float> silence (2, block % 4 == 0 ? 100 : 512);
            silence.clear();
            processed.processBlock (silence, midi);

            const auto stamp = resting.getLastBlockTime();
            juce::Thread::sleep (block == 0 ? 2 : 0);
            resting.processSilence (silence);
            ASSERT_TRUE (block > 0 || resting.getLastBlockTime() != stamp);

            if (schedules[schedule] (block))
            {
                processedView.look (processed);
                restingView.look (resting);
            }

            ASSERT_EQ (restingView.held, processedView.held) << "schedule " << schedule << ", block " << block;
        }

        // Silence through and through: what a fresh engine shows of nothing but zeros.
        FFTProcessor silent;
        silent.prepareToPlay (rate, 512);
        juce::AudioBuffer<float> zeros (2, 512);
        zeros.clear();
        for (int block = 0; block < 8; ++block)
            silent.processBlock_internal (zeros, midi);
        Reader silentView;
        silentView.look (silent);
        EXPECT_EQ (restingView.held, silentView.held) << "schedule " << schedule;
    }

    // Switched off: no samples and no time stamp, as for a block.
    FFTProcessor off;
    off.prepareToPlay (rate, 512);
    off.enabledParam.setParamValue (0.0f);
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    off.processSilence (silence);
    EXPECT_EQ (off.getNumReadyInQueue(), 0);
    EXPECT_EQ (off.getLastBlockTime(), 0u);
}

TEST (FFTProcessor, TheCurrentTransformIsTheNewestAudiosBinMagnitudes)
{
    FFTProcessor engine;
    engine.prepareToPlay (rate, 512);
    engine.setResolution (1024);

    // Bin 32 of 1024 at 44.1 kHz.
    const auto frequency = 32.0 * rate / 1024.0;
    feedSine (engine, frequency, 8192);

    const auto* bins = engine.getCurrentFFT();
    EXPECT_EQ ((int) (std::max_element (bins, bins + 512) - bins), 32);
    EXPECT_GT (bins[32], 100.0f * bins[100]);
    EXPECT_EQ (engine.getNumReadyInQueue(), 0);
}

TEST (FFTProcessor, FrameSpacingAndNoteNames)
{
    FFTProcessor engine;
    EXPECT_EQ (engine.getFrameSpacing(), 1024.0f);   // half the first transform size
    engine.setOverlap (0.25f);
    EXPECT_EQ (engine.getFrameSpacing(), 512.0f);
    engine.setSpacing (300.0f);
    EXPECT_EQ (engine.getFrameSpacing(), 300.0f);

    EXPECT_EQ (engine.getNoteName(), "");
    const std::pair<int, const char*> names[] = { { 61, "C# 5" }, { 60, "C  5" }, { 1, "C# 0" }, { 119, "B  9" },
                                                  { 0, "" }, { 120, "" }, { -1, "" } };
    for (const auto& [note, name] : names)
        EXPECT_EQ (FFTProcessor::getNoteName (note), name) << note;

    engine.setDetectedNote (69);
    EXPECT_EQ (engine.getNoteName(), "A  5");
}

TEST (FFTProcessor, SpectrumShowsTheToneOfTheMonoMix)
{
    ffttest::SharedTransport transport;
    FFTProcessor engine;
    engine.prepareToPlay (rate, 512);
    constexpr int numBands = 256;

    feedSine (engine, 1000.0, 4096);
    const auto* bands = engine.getMelSpectrum (numBands, true);
    EXPECT_NEAR (loudestBand (bands, numBands), expectedBandFor (1000.0, numBands), 1);
    EXPECT_GT (bands[loudestBand (bands, numBands)], 1.0f);

    // Left and right in opposite phase cancel in the mono mix.
    const auto wave = dsptest::sine (4096, 1000.0, rate, 0.5);
    std::vector<float> inverted (wave.size());
    std::transform (wave.begin(), wave.end(), inverted.begin(), [] (float x) { return -x; });
    auto block = stereoBlock (wave, inverted);
    juce::MidiBuffer midi;
    engine.processBlock (block, midi);

    bands = engine.getMelSpectrum (numBands, true);
    for (int b = 0; b < numBands; ++b)
        EXPECT_LT (bands[b], 1.0e-3f) << b;
}

TEST (FFTProcessor, QueriesTransformOnlyWhenAnEighthOfNewSamplesWaits)
{
    ffttest::SharedTransport transport;
    FFTProcessor engine;
    engine.prepareToPlay (rate, 512);
    juce::MidiBuffer midi;

    feedSine (engine, 1000.0, 2048);
    const auto* first = engine.getMelSpectrum (256, true);
    const std::vector<float> before (first, first + 256);

    // 200 new samples (not more than 2048 / 8): nothing is drained or recomputed.
    const auto other = dsptest::sine (200, 5000.0, rate);
    auto small = stereoBlock (other, other);
    engine.processBlock (small, midi);

    const auto* bands = engine.getMelSpectrum (256, true);
    EXPECT_EQ (engine.getNumReadyInQueue(), 200);
    EXPECT_TRUE (std::equal (before.begin(), before.end(), bands));

    // 100 more make 300: drained and recomputed.
    std::vector<float> more (other.begin(), other.begin() + 100);
    auto rest = stereoBlock (more, more);
    engine.processBlock (rest, midi);

    bands = engine.getMelSpectrum (256, true);
    EXPECT_EQ (engine.getNumReadyInQueue(), 0);
    EXPECT_FALSE (std::equal (before.begin(), before.end(), bands));
}

TEST (FFTProcessor, DifferenceSpectrumIsTheSignedChangeOfOutputAgainstInput)
{
    ffttest::SharedTransport transport;
    FFTProcessor engine;
    engine.prepareToPlay (rate, 512);
    constexpr int numBands = 128;

    const auto feedDifference = [&engine] (float outputGain)
    {
        const auto wave = dsptest::sine (2048, 2000.0, rate, 0.5);

        for (int start = 0; start < 2048; start += 512)
        {
            juce::AudioBuffer<float> in (1, 512), out (1, 512);
            in.copyFrom (0, 0, wave.data() + start, 512);
            out.copyFrom (0, 0, wave.data() + start, 512, outputGain);
            engine.process_difference (in, out);
        }
    };

    feedDifference (1.0f);
    auto* bands = engine.getMelDiffSpec (numBands);
    for (int b = 0; b < numBands; ++b)
        EXPECT_EQ (bands[b], 0.0f) << b;

    const auto toneBand = expectedBandFor (2000.0, numBands);

    feedDifference (2.0f);
    bands = engine.getMelDiffSpec (numBands);
    EXPECT_GT (bands[toneBand], 0.5f);
    EXPECT_GE (*std::min_element (bands, bands + numBands), 0.0f);

    feedDifference (0.5f);
    bands = engine.getMelDiffSpec (numBands);
    EXPECT_LT (bands[toneBand], -0.5f);
}

//==============================================================================
TEST (FFTProcessor, OnDemandStorageWaitsForAViewAndTheFeedStartsWithIt)
{
    ffttest::SharedTransport transport;

    // A filter's analyser only serves its graph: preparing the filter makes none.
    AutoFilterProcessor filter;
    filter.prepareToPlay (rate, 512);
    EXPECT_EQ (filter.getAnalyserFeed().get(), nullptr);

    FFTProcessor engine;
    engine.setStorageOnDemand (true);
    engine.prepareToPlay (rate, 512);
    engine.setResolution (4000);
    EXPECT_FALSE (engine.hasStorage());
    EXPECT_EQ (engine.getFFTSize(), 4096);

    // Audio before anyone looks is not kept.
    feedSine (engine, 1000.0, 4096);
    EXPECT_EQ (engine.getNumReadyInQueue(), 0);

    const FFTGraphView view (&engine);
    ASSERT_TRUE (engine.hasStorage());
    EXPECT_EQ (engine.getFFTSize(), 4096);

    feedSine (engine, 1000.0, 4096);
    EXPECT_EQ (engine.getNumReadyInQueue(), 4096);
    const auto* bands = engine.getMelSpectrum (256, true);
    EXPECT_NEAR (loudestBand (bands, 256), expectedBandFor (1000.0, 256), 1);

    // A later resolution rebuilds at once, as for an engine built when prepared.
    engine.setResolution (1024);
    EXPECT_EQ (engine.getFFTSize(), 1024);
    feedSine (engine, 1000.0, 1024);
    EXPECT_EQ (engine.getNumReadyInQueue(), 1024);
}

TEST (FFTProcessor, ShorterWindowAfterALongOneShowsOnlyTheNewestAudio)
{
    // A long window, a new (small) block size, then a short window: the reader's storage must
    // follow, and the spectrum must come from the audio after the change, not from old values
    // left in a longer ring.
    ffttest::SharedTransport transport;
    FFTProcessor engine;
    engine.prepareToPlay (rate, 512);
    engine.setResolution (16384);
    feedSine (engine, 300.0, 16384);
    engine.getMelSpectrum (256, true);

    engine.prepareToPlay (rate, 64);
    engine.setResolution (4096);
    EXPECT_EQ (engine.getNumReadyInQueue(), 0);

    feedSine (engine, 5000.0, 4096);
    const auto* bands = engine.getMelSpectrum (256, true);
    EXPECT_NEAR (loudestBand (bands, 256), expectedBandFor (5000.0, 256), 1);
    EXPECT_LT (bands[expectedBandFor (300.0, 256)], 0.1f * bands[loudestBand (bands, 256)]);
}

TEST (FFTProcessor, ResolutionChangesWhileTheAudioThreadFeedsAndViewsRead)
{
    ffttest::SharedTransport transport;
    FFTProcessor engine;
    engine.prepareToPlay (rate, 512);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        const auto wave = dsptest::sine (512, 1000.0, rate);

        while (running)
        {
            block.copyFrom (0, 0, wave.data(), 512);
            block.copyFrom (1, 0, wave.data(), 512);
            engine.processBlock (block, midi);
            ++blocks;
        }
    });

    std::thread owner ([&]
    {
        // An owner that uses the engine as a plain transform, on its own thread.
        std::vector<float> input (1 << 16, 0.25f);
        juce::Array<std::complex<float>> out;
        out.resize (1 << 16);

        while (running)
            engine.calculateFFT (input.data(), out, true);
    });

    const int sizes[] { 512, 16384, 2048, 8192, 1024, 4096 };

    for (int round = 0; round < 60; ++round)
    {
        engine.setResolution (sizes[round % 6]);
        const auto bands = engine.getMelSpectrum (200, true);
        const auto difference = engine.getMelDiffSpec (200);
        ASSERT_NE (bands, nullptr);
        ASSERT_NE (difference, nullptr);
        juce::Thread::sleep (1);
    }

    running = false;
    audio.join();
    owner.join();

    EXPECT_GT (blocks.load(), 0);
}

} // namespace fFTProcessorTest
