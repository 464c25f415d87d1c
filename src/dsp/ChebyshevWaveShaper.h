#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

/** Adds one harmonic to a signal: every sample passes through the Chebyshev polynomial of an
    order from 2 to 5 without its constant term (2x², 4x³ - 3x, 8x⁴ - 8x², 16x⁵ - 20x³ + 5x),
    which turns a full-scale cosine into a cosine of two to five times its frequency (plus an
    offset of 1 for the even orders) and keeps silence silent.

    The polynomial runs at four times the block's rate: Lagrange up-sampling, a steep elliptic
    low-pass that removes the interpolation's images (the polynomial would mix them down into
    the audible band), the polynomial, the same low-pass again to remove what the polynomial put
    above the block rate's Nyquist frequency, and Lagrange down-sampling back to the block. The
    low-pass passes up to 0.45 of the block's rate and stops from its Nyquist frequency on; it
    sits at a fixed fraction of the rate, so the design needs no sample rate. Blocks have one
    or two channels (further channels pass unchanged); interpolators and filter states carry
    from block to block, so the output does not depend on how the audio is cut into blocks.

    Threads: the owner's audio thread runs processBlock(); setSampleRate() runs while the owner
    is being prepared. setOrder() may come from any thread: the order is atomic, and the
    filter states it asks to clear are cleared by the next block, so no lock is shared with
    the audio thread. Only a block longer than any before it allocates. */
class ChebyshevWaveShaper
{
public:
    ChebyshevWaveShaper();

    /** Starts a new stream (interpolators and filter states cleared) and sizes the work area
        for blocks of up to maximumBlockSize samples. The rate itself is not needed. */
    void setSampleRate (int sampleRate, int maximumBlockSize);

    /** The polynomial's order; only 2 to 5 shape, any other order makes processBlock() leave
        blocks unchanged. The filters start from silence at the next block. */
    void setOrder (int newOrder) noexcept;
    int getOrder() const noexcept { return order.load (std::memory_order_relaxed); }

    /** Shapes the buffer in place. */
    void processBlock (juce::AudioBuffer<float>& buffer) noexcept;

    /** Runs the interpolation low-pass over the buffer in place (its first one or two
        channels, with the shaper's own filter states). */
    void postFilter (juce::AudioBuffer<float>& buffer) noexcept;

    static constexpr int oversampling = 4;
    static constexpr int maxChannels = 2;

private:
    /** A biquad in transposed direct form II with double-precision state. */
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    struct SectionState
    {
        double s1 = 0.0, s2 = 0.0;
    };

    using CascadeState = std::vector<SectionState>;

    static double runSection (const Section&, SectionState&, double x) noexcept;
    void runLowPass (juce::AudioBuffer<float>&, std::array<CascadeState, maxChannels>&) const noexcept;
    void prepareWorkArea (int numChannels, int numSamples);
    void resetStream() noexcept;
    void shape (float* samples, int count, int shapeOrder) const noexcept;

    juce::AudioBuffer<float> oversampledBuffer;
    std::array<juce::LagrangeInterpolator, maxChannels> upInterpolators, downInterpolators;

    std::vector<Section> lowPass;                          // elliptic, designed once
    std::array<CascadeState, maxChannels> imageStates, antiAliasStates;

    std::atomic<int> order { 0 };
    std::atomic<bool> statesToClear { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChebyshevWaveShaper)
};
