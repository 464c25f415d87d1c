#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The base of nearly every view of the system. */
class ColorShiftingComponent : public juce::Component
{
public:
    ColorShiftingComponent() = default;
};
