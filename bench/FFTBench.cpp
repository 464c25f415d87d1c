// The analysis engine's costs on each side of its queue, and the auto filter's block:
// - the audio thread's feed (mono mix into the queue) per 512-sample stereo block;
// - a view's spectrum query (drain, windowed transform, 256 mel bands) per call;
// - one analysis frame of the frame history (cut from the capture, transform, spectrum
//   statistics, bin changes, 128 mel bands, cepstral coefficients);
// - the auto filter's framework block, settled and with its LFO sweeping the cutoff at full
//   depth (a design every block), per sample of a stereo block.
// All at 44.1 kHz; transform sizes 1024, 4096 and 8192.

#include "dsp/AutoFilterProcessor.h"
#include "dsp/FFT_History.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace fFTBench
{
namespace
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;

    /** Processors' folders, the home folder too, go to a temporary place, never the user's
        own. JUCE itself is started by the benchmarks' main: a static starter here would
        shut JUCE down at exit, after its shutdown lists are already freed. */
    void useTemporaryFolders()
    {
        static const auto root = []
        {
            auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lumenara-bench");
            folder.createDirectory();

            for (const auto* name : { "LUMENARA_USER_ROOT", "LUMENARA_MACHINE_ROOT", "LUMENARA_DESKTOP", "HOME" })
            {
                auto sub = folder.getChildFile (juce::String (name).toLowerCase());
                sub.createDirectory();
                ::setenv (name, sub.getFullPathName().toRawUTF8(), 1);
            }

            return folder;
        }();

        juce::ignoreUnused (root);
    }

    juce::AudioBuffer<float> noiseBlock (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        juce::Random random (1);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);

        return buffer;
    }

    void perSampleCounter (benchmark::State& state)
    {
        state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    //==========================================================================
    void fftFeed (benchmark::State& state)
    {
        useTemporaryFolders();
        FFTProcessor engine;
        engine.setResolution ((int) state.range (0));
        engine.prepareToPlay (rate, blockSize);

        auto block = noiseBlock (blockSize);
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            engine.processBlock_internal (block, midi);

            // Keep the queue from filling, outside the measured path's cost.
            if (engine.getNumReadyInQueue() > (int) state.range (0))
            {
                state.PauseTiming();
                engine.getMelSpectrum (8, false);
                state.ResumeTiming();
            }
        }

        perSampleCounter (state);
    }

    void spectrumQuery (benchmark::State& state)
    {
        useTemporaryFolders();
        const auto size = (int) state.range (0);

        FFTProcessor engine;
        engine.setResolution (size);
        engine.prepareToPlay (rate, blockSize);

        // Just over an eighth of the window arrives between two paints, so every query
        // transforms.
        auto block = noiseBlock (size / 8 + 1);
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            engine.processBlock_internal (block, midi);
            benchmark::DoNotOptimize (engine.getMelSpectrum (256, true));
        }
    }

    void historyFrame (benchmark::State& state)
    {
        useTemporaryFolders();
        const auto size = (int) state.range (0);

        FFTProcessor engine;
        engine.setResolution (size);
        engine.prepareToPlay (rate, blockSize);
        engine.setCaptureEnabled (true);

        // A whole measure of audio in the capture (without a host position it is appended).
        auto block = noiseBlock (blockSize);
        juce::MidiBuffer midi;
        for (int written = 0; written < engine.getCaptureLength(); written += blockSize)
            engine.processBlock_internal (block, midi);

        FFT_History history (&engine);
        int index = 0;

        for (auto _ : state)
        {
            history.readFrame (index);
            index = (index + 1) % FFT_History::numFrames;
        }
    }

    //==========================================================================
    void autoFilterBlock (benchmark::State& state)
    {
        useTemporaryFolders();
        const auto sweeping = state.range (0) != 0;

        AutoFilterProcessor filter;

        if (sweeping)
        {
            auto* freq = filter.getControlParameter (AutoFilterProcessor::freqIndex);
            filter.runsModulators = true;
            freq->setParamValue (800.0f);
            freq->getParam()->setModScalar (0, 1.0f);
            filter.getControlParameter (AutoFilterProcessor::lfoFreqIndex)->setParamValue (5.0f);
            filter.getControlParameter (AutoFilterProcessor::lfoAmpIndex)->setParamValue (100.0f);
        }

        filter.prepareToPlay (rate, blockSize);

        const auto source = noiseBlock (blockSize);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            block.makeCopyOf (source, true);
            filter.processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }

        perSampleCounter (state);
    }
}

BENCHMARK (fftFeed)->Arg (1024)->Arg (4096)->Arg (8192);
BENCHMARK (spectrumQuery)->Arg (1024)->Arg (4096)->Arg (8192);
BENCHMARK (historyFrame)->Arg (1024)->Arg (4096)->Arg (8192);
BENCHMARK (autoFilterBlock)->ArgName ("lfo")->Arg (0)->Arg (1);

} // namespace fFTBench
