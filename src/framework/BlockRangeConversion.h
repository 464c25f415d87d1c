#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>

/** A control's block conversion of a normalised value into its plain value, as a host
    parameter converts it. The last conversion is kept, with the range it was made in (its
    remap functions, which no range of ours swaps alone, aside), and given again while the
    value and the range stand still: a block costs a control nobody moves no conversion.

    Owned by one control; audio thread of the control's owner only. */
class BlockRangeConversion
{
public:
    float from0to1 (float normalised, const juce::NormalisableRange<float>& range) noexcept
    {
        if (! matches (normalised, range))
            last = { normalised, range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised))),
                     &range, range.start, range.end, range.interval, range.skew, range.symmetricSkew };

        return last.plain;
    }

private:
    bool matches (float n, const juce::NormalisableRange<float>& r) const noexcept
    {
        return n == last.normalised && &r == last.range && r.start == last.start && r.end == last.end
            && r.interval == last.interval && r.skew == last.skew && r.symmetricSkew == last.symmetricSkew;
    }

    struct Conversion
    {
        float normalised = std::numeric_limits<float>::quiet_NaN(), plain = 0.0f;
        const juce::NormalisableRange<float>* range = nullptr;
        float start = 0.0f, end = 0.0f, interval = 0.0f, skew = 0.0f;
        bool symmetricSkew = false;
    };

    Conversion last;
};
