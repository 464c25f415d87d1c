/*
 * Shows a knob for each control parameter the processor returns; the constructor fixes the set and
 * the size, and resized only places the knobs.
 */
#include "LimiterUI.h"

#include "framework/InternalPlugin.h"
#include "framework/LimiterProcessor.h"

namespace
{
    constexpr int knobSize = 60;
    constexpr int gap = 15;
}

LimiterUI::LimiterUI (InternalPlugin& processor)
{
    for (int i = 0; i < processor.getNumParams(); ++i)
        if (auto* p = processor.getControlParameter (i))
            addAndMakeVisible (knobs.add (new VQ_Slider (p)));

    // Three knobs need 3 * 75 + 15 = 240 pixels.
    setSize (juce::jmax (150, knobs.size() * (knobSize + gap) + gap), 150);
}

void LimiterUI::resized()
{
    // No gap follows the last knob, hence the added one: three knobs in 240 pixels start at 15.
    auto x = (getWidth() - knobs.size() * (knobSize + gap) + gap) / 2;
    for (auto* knob : knobs)
    {
        knob->setBounds (x, getHeight() / 2 - knobSize / 2, knobSize, knobSize);
        x += knobSize + gap;
    }
}

juce::Component* LimiterProcessor::createNativeUI()
{
    return new LimiterUI (*this);
}
