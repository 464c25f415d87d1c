/*
 * Shows the processor's parameters as a grid of knobs, filled row by row. The constructor builds
 * the knobs and names in step, so one index serves both, and paint and resized derive the same
 * cell from it: paint puts the name in the bottom strip, resized the knob above.
 */
#include "SynthParameterView.h"

#include "LumenaraSynthAP.h"

SynthParameterView::SynthParameterView (LumenaraSynthAP& processor)
{
    for (int i = 0; i < processor.getNumParams(); ++i)
    {
        auto* p = processor.getControlParameter (i);
        auto* knob = knobs.add (new VQ_Slider (p));
        addAndMakeVisible (knob);
        names.add (p != nullptr ? p->getName() : juce::String());
    }

    // Rounds up so a part-filled row gets its height: 8 knobs give (8 + 6) / 7 = 2 rows. Sizing
    // comes last because setSize calls resized, which places the knobs that exist by then.
    const auto rows = (knobs.size() + columns - 1) / columns;
    setSize (columns * cellWidth, rows * cellHeight);
}

void SynthParameterView::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (12.0f);

    for (int i = 0; i < knobs.size(); ++i)
    {
        auto cell = juce::Rectangle<int> ((i % columns) * cellWidth, (i / columns) * cellHeight, cellWidth, cellHeight);
        g.drawFittedText (names[i], cell.removeFromBottom (labelHeight), juce::Justification::centred, 1);
    }
}

void SynthParameterView::resized()
{
    for (int i = 0; i < knobs.size(); ++i)
    {
        auto cell = juce::Rectangle<int> ((i % columns) * cellWidth, (i / columns) * cellHeight, cellWidth, cellHeight);
        cell.removeFromBottom (labelHeight);
        knobs[i]->setBounds (cell.reduced (8, 2));
    }
}
