// Cost per output sample of the two resamplers' block reads at speeds 0.5, 1, 1.5 and 2
// (argument = speed × 100), filters on, in blocks of 512 output samples.

#include "dsp/LiveResampler.h"
#include "dsp/SimpleResampler.h"

#include <benchmark/benchmark.h>

namespace resamplerBench
{
namespace
{
    constexpr int blockSize = 512;
    // Positions reach the resamplers as float. Just below 65536 a float steps by 1/256, which
    // still holds the multiples of a half that these speeds produce from a whole-number start.
    constexpr int sourceLength = 1 << 16;

    // Call it after the timing loop, when state.iterations() holds the finished count. A stereo
    // frame counts as one sample: 1000 iterations are 512000 samples, so 5.12 ms of run time
    // prints as 10 ns.
    void perSampleCounter (benchmark::State& state)
    {
        // Inverted rate: the time per output sample (all channels), printed with its unit.
        state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    // The fixed seed gives each benchmark the same signal, with values from -0.5 up to but not
    // including 0.5.
    std::vector<float> noise()
    {
        std::vector<float> values ((size_t) sourceLength);
        juce::Random random (2);

        for (auto& v : values)
            v = random.nextFloat() - 0.5f;

        return values;
    }

    void simpleResamplerConstantRate (benchmark::State& state)
    {
        const auto speed = (float) state.range (0) / 100.0f;
        const auto source = noise();
        std::vector<float> out (blockSize);

        SimpleResampler resampler;
        resampler.reset (0.0f);
        double position = 0.0;

        for (auto _ : state)
        {
            // The return value is added to the position, so it is taken as the distance read,
            // unlike LiveResampler's calls below, whose result replaces the position.
            position += resampler.resampleConstantRate (out.data(), source.data(), sourceLength, (float) position,
                                                        blockSize, speed, true);
            // Wrapping with fmod keeps the remainder instead of restarting at zero: 66048 becomes
            // 512.
            position = std::fmod (position, (double) sourceLength);
            benchmark::DoNotOptimize (out.data());
        }

        perSampleCounter (state);
    }

    void simpleResamplerPerSampleSpeeds (benchmark::State& state)
    {
        const auto speed = (float) state.range (0) / 100.0f;
        const auto source = noise();
        std::vector<float> out (blockSize);

        // A slow vibrato of ±1 % around the speed: refreshes are checked every sample.
        juce::Array<float> speeds;

        // The sine's argument ends at 5.11, short of a full turn, and each block reuses the same
        // array, so the speed jumps slightly where blocks meet.
        for (int i = 0; i < blockSize; ++i)
            speeds.add (speed * (1.0f + 0.01f * std::sin ((float) i * 0.01f)));

        SimpleResampler resampler;
        resampler.reset (0.0f);
        double position = 0.0;

        for (auto _ : state)
        {
            // No block size is passed; the 512 entries of speeds are the only argument that
            // carries it, so out must hold at least as many samples.
            position += resampler.resample (out.data(), source.data(), sourceLength, (float) position, speeds, true);
            position = std::fmod (position, (double) sourceLength);
            benchmark::DoNotOptimize (out.data());
        }

        perSampleCounter (state);
    }

    void liveResamplerSpeedArray (benchmark::State& state)
    {
        const auto speed = (float) state.range (0) / 100.0f;
        const auto values = noise();

        // Both channels hold the same noise, and the cost per sample covers the two together,
        // while the SimpleResampler runs read a single channel.
        juce::AudioBuffer<float> source (2, sourceLength);
        source.copyFrom (0, 0, values.data(), sourceLength);
        source.copyFrom (1, 0, values.data(), sourceLength);

        juce::AudioBuffer<float> output (2, blockSize);
        juce::Array<float> speeds;
        speeds.insertMultiple (0, speed, blockSize);

        LiveResampler resampler;
        resampler.prepareToPlay (44100);
        // At speed 2 a block spans 1024 source samples, so the check in the loop restarts from
        // zero once the position reaches 64510.
        float position = 0.0f;

        for (auto _ : state)
        {
            // Start again before the read would run off the end of the source.
            if (position + speed * blockSize >= (float) (sourceLength - 2))
                position = 0.0f;

            // The clear is inside the timed loop, so its cost is part of the result.
            output.clear();
            position = resampler.resample_Using_Freq_Array (&source, output, speeds, position);
            benchmark::DoNotOptimize (output.getReadPointer (0));
        }

        perSampleCounter (state);
    }

    void liveResamplerCircular (benchmark::State& state)
    {
        const auto speed = (float) state.range (0) / 100.0f;
        const auto values = noise();

        juce::AudioBuffer<float> circular (2, sourceLength);
        circular.copyFrom (0, 0, values.data(), sourceLength);
        circular.copyFrom (1, 0, values.data(), sourceLength);

        juce::AudioBuffer<float> output (2, blockSize);
        // The parentheses matter: braces would make a vector of two elements, 512 and the speed.
        std::vector<float> speeds (blockSize, speed);

        LiveResampler resampler;
        resampler.prepareToPlay (44100);
        double position = 0.0;

        for (auto _ : state)
        {
            // Nothing here wraps the position; the loop relies on the returned value being a valid
            // start for the next read.
            position = resampler.resampleFromCircularBuffer (circular, output, speeds.data(), (float) position, blockSize);
            benchmark::DoNotOptimize (output.getReadPointer (0));
        }

        perSampleCounter (state);
    }
}

// Arguments are integers, hence the speeds in hundredths: 150 runs at 1.5.
BENCHMARK (simpleResamplerConstantRate)->Arg (50)->Arg (100)->Arg (150)->Arg (200);
BENCHMARK (simpleResamplerPerSampleSpeeds)->Arg (50)->Arg (100)->Arg (150)->Arg (200);
BENCHMARK (liveResamplerSpeedArray)->Arg (50)->Arg (100)->Arg (150)->Arg (200);
BENCHMARK (liveResamplerCircular)->Arg (50)->Arg (100)->Arg (150)->Arg (200);

} // namespace resamplerBench
