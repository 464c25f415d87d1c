#pragma once

#include "framework/InternalPlugin.h"
#include "framework/FrameworkTestProcessors.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

/** What the tests of the internal effects share: signals, rendering through the framework's
    block, and the state round trip through a scene tree. */
namespace effecttest
{
    /** A stereo signal: the sum of sines of the given frequencies, each of the amplitude. */
    inline juce::AudioBuffer<float> tones (std::initializer_list<double> frequencies, double amplitude, int numSamples, double rate)
    {
        juce::AudioBuffer<float> b (2, numSamples);
        b.clear();

        for (const auto f : frequencies)
            for (int i = 0; i < numSamples; ++i)
                for (int c = 0; c < 2; ++c)
                    b.addSample (c, i, (float) (amplitude * std::sin (2.0 * M_PI * f * i / rate)));

        return b;
    }

    /** The input run through the processor's framework block in blocks of blockSize. */
    inline juce::AudioBuffer<float> render (InternalPlugin& p, const juce::AudioBuffer<float>& input, int blockSize)
    {
        juce::AudioBuffer<float> output (input);
        juce::MidiBuffer midi;

        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            const auto n = juce::jmin (blockSize, input.getNumSamples() - start);
            juce::AudioBuffer<float> block (input.getNumChannels(), n);
            for (int c = 0; c < input.getNumChannels(); ++c)
                block.copyFrom (c, 0, input, c, start, n);

            p.processBlock (block, midi);

            for (int c = 0; c < input.getNumChannels(); ++c)
                output.copyFrom (c, start, block, c, 0, n);
        }

        return output;
    }

    /** Silence through the processor, so that fades, glides and ramps have settled. */
    inline void settle (InternalPlugin& p, double rate, int blockSize, double seconds = 0.3)
    {
        juce::AudioBuffer<float> silence (2, (int) (rate * seconds));
        silence.clear();
        render (p, silence, blockSize);
    }

    /** The response of channel c: an impulse of the given height into a settled processor. */
    inline std::vector<float> impulseResponse (InternalPlugin& p, int length, int blockSize, float height = 0.1f, int channel = 0)
    {
        juce::AudioBuffer<float> impulse (2, length);
        impulse.clear();
        impulse.setSample (0, 0, height);
        impulse.setSample (1, 0, height);

        const auto out = render (p, impulse, blockSize);
        std::vector<float> h ((size_t) length);
        for (int i = 0; i < length; ++i)
            h[(size_t) i] = out.getSample (channel, i) / height;
        return h;
    }

    inline std::complex<double> responseAt (const std::vector<float>& h, double f, double rate)
    {
        std::complex<double> sum;
        for (size_t n = 0; n < h.size(); ++n)
            sum += (double) h[n] * std::polar (1.0, -2.0 * M_PI * f * (double) n / rate);
        return sum;
    }

    inline double dB (double magnitude) { return 20.0 * std::log10 (std::max (magnitude, 1.0e-12)); }

    /** Amplitude of the sine of frequency f in the last `window` samples of channel c. */
    inline double amplitudeAt (const juce::AudioBuffer<float>& b, int channel, double f, double rate, int window)
    {
        const auto* x = b.getReadPointer (channel, b.getNumSamples() - window);
        std::complex<double> sum;
        for (int n = 0; n < window; ++n)
            sum += (double) x[n] * std::polar (1.0, -2.0 * M_PI * f * n / rate);
        return 2.0 * std::abs (sum) / window;
    }

    inline float peakOf (const juce::AudioBuffer<float>& b)
    {
        float peak = 0.0f;
        for (int c = 0; c < b.getNumChannels(); ++c)
            peak = juce::jmax (peak, b.getMagnitude (c, 0, b.getNumSamples()));
        return peak;
    }

    inline bool allFinite (const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                if (! std::isfinite (b.getSample (c, i)))
                    return false;
        return true;
    }

    /** Every parameter at a value drawn at random, as a user might leave them. */
    inline void randomiseParameters (InternalPlugin& p, juce::Random& random)
    {
        for (int i = 0; i < p.getNumParams(); ++i)
            p.getControlParameter (i)->updateValue (random.nextFloat(), false, 0.0);
    }

    /** A fresh processor of the type, restored from the original's scene as an effect slot or
        an embedding effect restores it, with its load finished. */
    inline std::unique_ptr<InternalPlugin> restoredCopy (InternalPlugin& original, int type)
    {
        juce::ValueTree holder ("holder");
        original.saveToTree (holder);

        auto copy = InternalPlugin::CreatePluginInstance (type);
        copy->loadFromTree (holder);
        EXPECT_TRUE (lumenara::test::waitUntilLoaded (*copy));
        return copy;
    }

    /** The checks every effect owes wherever a scene leaves it: its parameters and its sound
        survive the scene, and a tone and a chord come out finite, without growing. */
    inline void checkRoundTripAndRendering (InternalPlugin& original, int type, double rate = 48000.0, int blockSize = 512)
    {
        const auto copy = restoredCopy (original, type);
        ASSERT_NE (copy, nullptr);
        for (int i = 0; i < original.getNumParams(); ++i)
        {
            const auto& range = original.getControlParameter (i)->getMaxRange();
            EXPECT_NEAR (copy->getControlParameter (i)->getParamValue(), original.getControlParameter (i)->getParamValue(),
                         1.0e-5f * (range.end - range.start))
                << original.getControlParameter (i)->getName();
        }

        original.prepareToPlay (rate, blockSize);
        copy->prepareToPlay (rate, blockSize);

        for (const auto& input : { tones ({ 440.0 }, 0.5, (int) rate, rate),
                                   tones ({ 261.6, 329.6, 392.0, 523.3 }, 0.25, (int) rate, rate) })
        {
            auto a = render (original, input, blockSize);
            const auto b = render (*copy, input, blockSize);

            // Settings a scene may hold can be loud, but never grow without end.
            ASSERT_TRUE (allFinite (a));
            const auto quarter = a.getNumSamples() / 4;
            const juce::AudioBuffer<float> early (a.getArrayOfWritePointers(), 2, 0, 3 * quarter);
            const juce::AudioBuffer<float> late (a.getArrayOfWritePointers(), 2, 3 * quarter, quarter);
            EXPECT_LE (peakOf (late), 2.0f * peakOf (early) + 1.0e-6f);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < a.getNumSamples(); ++i)
                    ASSERT_NEAR (a.getSample (c, i), b.getSample (c, i), 1.0e-5f) << "channel " << c << " sample " << i;
        }
    }
}
