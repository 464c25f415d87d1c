/*
 * Makes one knob per processor parameter and places them in a grid whose column count follows the
 * component's current width.
 */
#include "AutoFilterControls.h"

#include "framework/InternalPlugin.h"

AutoFilterControls::AutoFilterControls (InternalPlugin& processor)
{
    for (int i = 0; i < processor.getNumParams(); ++i)
    {
        auto* knob = knobs.add (new VQ_Slider (processor.getControlParameter (i)));
        knob->setTooltip (knob->getName());
        addAndMakeVisible (knob);
    }

    const auto columns = juce::jmax (1, juce::jmin (knobs.size(), 5));
    // Rounds up: 7 knobs give 5 columns and 2 rows, so 300 by 120; no knobs still give one cell.
    const auto rows = juce::jmax (1, (knobs.size() + columns - 1) / columns);
    setSize (columns * knobSize, rows * knobSize);
}

void AutoFilterControls::resized()
{
    const auto columns = juce::jmax (1, getWidth() / knobSize);

    for (int i = 0; i < knobs.size(); ++i)
        knobs[i]->setBounds ((i % columns) * knobSize, (i / columns) * knobSize, knobSize, knobSize);
}
