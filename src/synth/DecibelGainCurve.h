#pragma once

#include <juce_core/juce_core.h>

#include <limits>

/** The linear gain of positions on a dB parameter's range (a skewed range whose plain value
    is a level in dB, at or below -100 dB silence), for a whole run of positions at once: what
    a voice's amplitude envelope turns into gains frame by frame.

    A range of the plain skewed form (no custom conversion, no interval, no symmetric skew) is
    converted four positions at a time with polynomial logarithms and exponentials, within
    about 1e-6 of the gain (-120 dB) of the exact conversion; any other range is converted
    exactly, one position at a time, as the range itself does.

    Everything here runs on the audio thread: follow() only reads the range and neither
    allocates nor waits. */
class DecibelGainCurve
{
public:
    /** Takes up the range's shape when it changed since the last call. Inline: a voice asks
        it every span, and the shape hardly ever changes. */
    void follow (const juce::NormalisableRange<float>& r) noexcept   { if (! sameShape (r)) takeShape (r); }

    /** The gain of one position (clamped to 0...1), exactly as the range converts it. */
    float exactGain (float position) const noexcept;

    /** exactGain (position), remembered for the last position asked while the range keeps a
        shape the fast form verified: a held envelope asks the same every span. */
    float heldGain (float position) noexcept;

    /** The gains of n positions (each clamped to 0...1) into out. */
    void gains (const float* positions, float* out, int n) const noexcept;

    /** Whether the range followed last is converted by the fast form. */
    bool isFast() const noexcept   { return fast; }

    static constexpr float silentDb = -100.0f;

private:
    const juce::NormalisableRange<float>* range = nullptr;
    float start = 0.0f, end = 0.0f, interval = 0.0f, skew = 0.0f;
    bool symmetricSkew = false, fast = false;
    float inverseSkew = 1.0f;
    float heldPosition = std::numeric_limits<float>::quiet_NaN(), heldValue = 0.0f;

    bool sameShape (const juce::NormalisableRange<float>& r) const noexcept
    {
        return &r == range && r.start == start && r.end == end && r.interval == interval
            && r.skew == skew && r.symmetricSkew == symmetricSkew;
    }

    void takeShape (const juce::NormalisableRange<float>&) noexcept;
};
