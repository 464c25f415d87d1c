#pragma once

#include <juce_graphics/juce_graphics.h>

/** How well text stands out from what it is drawn on, as the ratio of the two colours'
    relative luminances (1 for the same colour, 21 for black on white; 4.5 is the usual floor for
    text that must be read, 3 for large or secondary text). Colours are taken as opaque.
    Any thread. */
namespace TextContrast
{
    /** Relative luminance of a colour, 0 (black) to 1 (white). */
    float luminance (juce::Colour) noexcept;

    /** The contrast ratio of two colours, from 1 to 21. */
    float ratio (juce::Colour a, juce::Colour b) noexcept;

    /** The text colour itself when it has at least the ratio on the ground; otherwise the
        nearest colour toward white or black (whichever stands out more) that has it, or as
        much as that direction gives. The alpha of the text is kept. */
    juce::Colour readableOn (juce::Colour text, juce::Colour ground, float minimumRatio) noexcept;

    /** The text colour faded toward the ground until it has no more than the ratio (faint but
        still there, as disabled text is). The alpha of the text is kept. */
    juce::Colour fadedOn (juce::Colour text, juce::Colour ground, float maximumRatio) noexcept;
}
