#pragma once

// What the effect benchmarks share: 512-sample stereo blocks at 48 kHz, and the counter of CPU
// time per second of audio ("10ms" per second is 1 % of one core).

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace effectbench
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    /** Noise at -12 dBFS, so that the dynamics effects have something to work on. */
    inline juce::AudioBuffer<float> noiseBlock (int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::Random random (1);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);

        return buffer;
    }

    /** Runs process on a fresh copy of the noise block per iteration (the copy is part of the
        figure for every contender alike) and reports the CPU time per second of audio. */
    template <typename Process>
    void run (benchmark::State& state, Process&& process)
    {
        const auto source = noiseBlock();
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (auto _ : state)
        {
            buffer.makeCopyOf (source, true);
            process (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.counters["cpu_per_audio_s"] = benchmark::Counter ((double) state.iterations() * blockSize / rate,
                                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    /** A plain JUCE cascade of identical biquads per channel, in place. */
    struct JuceCascade
    {
        JuceCascade (juce::dsp::IIR::Coefficients<float>::Ptr coefficients, int stagesPerChannel)
        {
            for (int i = 0; i < 2 * stagesPerChannel; ++i)
                filters.emplace_back (coefficients);
        }

        void process (juce::AudioBuffer<float>& buffer) noexcept
        {
            const auto perChannel = filters.size() / 2;

            for (size_t c = 0; c < 2; ++c)
            {
                auto* samples = buffer.getWritePointer ((int) c);
                juce::dsp::AudioBlock<float> block (&samples, 1, (size_t) buffer.getNumSamples());

                for (size_t s = 0; s < perChannel; ++s)
                    filters[c * perChannel + s].process (juce::dsp::ProcessContextReplacing<float> (block));
            }
        }

        std::vector<juce::dsp::IIR::Filter<float>> filters;
    };
}
