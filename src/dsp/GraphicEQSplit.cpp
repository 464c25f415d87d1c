#include "GraphicEQSplit.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace GraphicEQSplitDetail
{
    /** One sample through a transposed direct form II section, on each channel. Written out
        per channel so that the compiler can pair the two channels' arithmetic. */
    template <typename Section, typename Pair>
    inline Pair tick (const Section& f, Pair& s1, Pair& s2, Pair x) noexcept
    {
        Pair y;
        y.left = f.b0 * x.left + s1.left;
        y.right = f.b0 * x.right + s1.right;
        s1.left = f.b1 * x.left - f.a1 * y.left + s2.left;
        s1.right = f.b1 * x.right - f.a1 * y.right + s2.right;
        s2.left = f.b2 * x.left - f.a2 * y.left;
        s2.right = f.b2 * x.right - f.a2 * y.right;
        return y;
    }
}

GraphicEQSplit::GraphicEQSplit (int numBands)
    : crossovers ((size_t) juce::jmax (0, numBands - 1)),
      gains ((size_t) juce::jmax (1, numBands), juce::SmoothedValue<float> (0.0f)),
      blockStartGain (gains.size()),
      gainStep (gains.size())
{
}

void GraphicEQSplit::designCrossover (int k, double sampleRate, double frequency, double q) noexcept
{
    using Maker = juce::dsp::IIR::ArrayCoefficients<double>;

    if (k < 0 || k >= (int) crossovers.size() || sampleRate <= 0.0)
        return;

    auto& crossover = crossovers[(size_t) k];

    auto normalised = [] (const std::array<double, 6>& raw)
    {
        const auto a0 = raw[3];
        return Section { raw[0] / a0, raw[1] / a0, raw[2] / a0, raw[4] / a0, raw[5] / a0 };
    };

    // Above Nyquist a design folds over: the crossover passes everything to its low side, and
    // its all-pass is the identity, so the two sides still add up to it.
    if (frequency > 0.0 && frequency < 0.5 * sampleRate)
    {
        crossover.lowPass = normalised (Maker::makeLowPass (sampleRate, frequency, q));
        crossover.allPass = normalised (Maker::makeAllPass (sampleRate, frequency, q));
    }
    else
    {
        crossover.lowPass = {};
        crossover.allPass = {};
    }
}

void GraphicEQSplit::setRampLength (int numSteps) noexcept
{
    for (auto& gain : gains)
        gain.reset (numSteps);
}

void GraphicEQSplit::setTargetDecibels (int band, float dB) noexcept
{
    auto& gain = gains[(size_t) band];
    const auto target = dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f;

    if (target != gain.getTargetValue())
        gain.setTargetValue (target);
}

//==============================================================================
void GraphicEQSplit::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, int controlOffset) noexcept
{
    numChannels = juce::jmin (numChannels, 2, buffer.getNumChannels());
    if (numSamples <= 0 || numChannels <= 0)
        return;

    // The gains move once per control block, along a line across it.
    if (controlOffset == 0)
    {
        for (size_t k = 0; k < gains.size(); ++k)
        {
            const auto g0 = gains[k].getCurrentValue();
            const auto g1 = gains[k].skip (ControlGrid::frames);
            blockStartGain[k] = g0;
            gainStep[k] = (g1 - g0) / (float) ControlGrid::frames;
        }
    }

    segmentOffset = controlOffset;

    // A mono block runs as two equal channels, of which one is written.
    const float* input[2] { buffer.getReadPointer (0), buffer.getReadPointer (numChannels - 1) };
    float* output[2] { buffer.getWritePointer (0), buffer.getWritePointer (numChannels - 1) };

    for (int start = 0; start < numSamples; start += chunkLength)
        processChunk (input, output, numChannels, start, juce::jmin (chunkLength, numSamples - start));

    // A cheap look at the memory once per block: a state that is not finite never recovers
    // on its own, so the bands start again from rest and this block is dropped.
    if (! statesAreFinite())
    {
        clearStates();
        for (int c = 0; c < numChannels; ++c)
            buffer.clear (c, 0, numSamples);
    }
}

void GraphicEQSplit::processChunk (const float* const* input, float* const* output, int numChannels, int start, int length) noexcept
{
    using GraphicEQSplitDetail::tick;

    for (int i = 0; i < length; ++i)
        rest[(size_t) i] = { (double) input[0][start + i], (double) input[1][start + i] };

    for (size_t k = 0; k < crossovers.size(); ++k)
    {
        // Locals, so that the states stay in registers: four recursions per channel in flight.
        const auto lp = crossovers[k].lowPass, ap = crossovers[k].allPass;
        auto low1 = crossovers[k].firstLow, low2 = crossovers[k].secondLow;
        auto restAp = crossovers[k].restAllPass, sumAp = crossovers[k].sumAllPass;
        const auto g0 = (double) blockStartGain[k], step = (double) gainStep[k];
        const auto first = k == 0;

        for (int i = 0; i < length; ++i)
        {
            const auto g = g0 + step * (double) juce::jmin (segmentOffset + start + i, ControlGrid::frames);
            auto& r = rest[(size_t) i];
            auto& s = sum[(size_t) i];

            const auto low = tick (lp, low2.s1, low2.s2, tick (lp, low1.s1, low1.s2, r));
            const auto below = first ? Pair() : tick (ap, sumAp.s1, sumAp.s2, s);
            const auto all = tick (ap, restAp.s1, restAp.s2, r);

            r = { all.left - low.left, all.right - low.right };
            s = { below.left + g * low.left, below.right + g * low.right };
        }

        crossovers[k].firstLow = low1;
        crossovers[k].secondLow = low2;
        crossovers[k].restAllPass = restAp;
        crossovers[k].sumAllPass = sumAp;
    }

    // The top band is what the last crossover left above it (the input itself for one band).
    const auto top = gains.size() - 1;
    const auto g0 = (double) blockStartGain[top], step = (double) gainStep[top];
    const auto hasCrossovers = ! crossovers.empty();

    for (int i = 0; i < length; ++i)
    {
        const auto g = g0 + step * (double) juce::jmin (segmentOffset + start + i, ControlGrid::frames);
        const auto below = hasCrossovers ? sum[(size_t) i] : Pair();
        output[0][start + i] = (float) (below.left + g * rest[(size_t) i].left);
        if (numChannels > 1)
            output[1][start + i] = (float) (below.right + g * rest[(size_t) i].right);
    }
}

bool GraphicEQSplit::statesAreFinite() const noexcept
{
    double total = 0.0;

    for (const auto& crossover : crossovers)
        for (const auto* state : { &crossover.firstLow, &crossover.secondLow, &crossover.restAllPass, &crossover.sumAllPass })
            total += state->s1.left + state->s1.right + state->s2.left + state->s2.right;

    // Any NaN or infinity makes the total one; finite states far too large for it to hold
    // would be no sound either.
    return std::isfinite (total);
}

void GraphicEQSplit::clearStates() noexcept
{
    for (auto& crossover : crossovers)
        for (auto* state : { &crossover.firstLow, &crossover.secondLow, &crossover.restAllPass, &crossover.sumAllPass })
            *state = {};
}
