#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** Gain ramps that take a smoother's values one step per frame: each frame gets the value the
    smoother stands at, then the smoother steps (so a ramp starts from the present value, as a
    line from getCurrentValue() to skip (n) would). A ramp so made lands on the same values
    however its frames are cut into calls (a host's blocks, the control grid's segments), which
    a skip() over each call's length with a line drawn between its ends does not. While the
    smoother is settled a ramp is one gain.

    Audio thread; allocates nothing. */
namespace SmoothedRamp
{
    /** The most frames worked on at once (the values are kept on the stack). */
    constexpr int chunkFrames = 64;

    struct Unchanged
    {
        float operator() (float v) const noexcept { return v; }
    };

    /** Steps the smoother over n frames (at most chunkFrames), each value passed through shape.
        Returns false for a settled smoother, which is not stepped and whose one value is left
        in steady; otherwise the values are in out. */
    template <typename Smoother, typename Shape = Unchanged>
    bool nextValues (Smoother& smoother, float* out, int n, float& steady, Shape&& shape = {}) noexcept
    {
        if (! smoother.isSmoothing())
        {
            steady = shape (smoother.getCurrentValue());
            return false;
        }

        for (int i = 0; i < n; ++i)
        {
            out[i] = shape (smoother.getCurrentValue());
            smoother.getNextValue();
        }

        return true;
    }

    /** Multiplies frames [start, start + numFrames) of every channel by the smoother's next
        values. */
    template <typename Smoother, typename Shape = Unchanged>
    void apply (Smoother& smoother, juce::AudioBuffer<float>& buffer, int start, int numFrames, Shape&& shape = {}) noexcept
    {
        std::array<float, chunkFrames> gains;
        const auto channels = buffer.getNumChannels();

        for (int done = 0; done < numFrames;)
        {
            const auto n = juce::jmin (chunkFrames, numFrames - done);
            float steady = 1.0f;
            const auto ramps = nextValues (smoother, gains.data(), n, steady, shape);

            if (! buffer.hasBeenCleared())
            {
                for (int c = 0; c < channels; ++c)
                {
                    auto* d = buffer.getWritePointer (c, start + done);

                    if (ramps)
                        juce::FloatVectorOperations::multiply (d, gains.data(), n);
                    else if (steady != 1.0f)
                        juce::FloatVectorOperations::multiply (d, steady, n);
                }
            }

            done += n;
        }
    }

    /** Frames [0, numFrames) of wet become wet × g + dry × (1 − g), g the smoother's next
        values; channels dry lacks keep wet × g. */
    template <typename Smoother, typename Shape = Unchanged>
    void crossfade (Smoother& smoother, juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry, int numFrames,
                    Shape&& shape = {}) noexcept
    {
        std::array<float, chunkFrames> gains;
        const auto channels = wet.getNumChannels();

        for (int done = 0; done < numFrames;)
        {
            const auto n = juce::jmin (chunkFrames, numFrames - done);
            float steady = 1.0f;
            const auto ramps = nextValues (smoother, gains.data(), n, steady, shape);

            if (! ramps && steady == 1.0f)
            {
                done += n;
                continue;
            }

            for (int c = 0; c < channels; ++c)
            {
                auto* w = wet.getWritePointer (c, done);
                const auto* d = c < dry.getNumChannels() && done + n <= dry.getNumSamples() ? dry.getReadPointer (c, done) : nullptr;

                if (ramps)
                {
                    for (int i = 0; i < n; ++i)
                        w[i] = w[i] * gains[(size_t) i] + (d != nullptr ? d[i] * (1.0f - gains[(size_t) i]) : 0.0f);
                }
                else
                {
                    juce::FloatVectorOperations::multiply (w, steady, n);
                    if (d != nullptr)
                        juce::FloatVectorOperations::addWithMultiply (w, d, 1.0f - steady, n);
                }
            }

            done += n;
        }
    }
}
