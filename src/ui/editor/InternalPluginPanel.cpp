/*
 * Stacks square knobs for a processor's first parameters under its name. resized() decides how
 * many fit, creates those still lacking and hides the surplus.
 */
#include "InternalPluginPanel.h"

#include "EffectsPanel.h"
#include "ui/style/StyleSheet.h"

InternalPluginPanel::InternalPluginPanel (InternalPlugin& p) : processor (p)
{
}

InternalPluginPanel::~InternalPluginPanel() = default;

void InternalPluginPanel::resized()
{
    const auto w = getWidth();

    // Never lower than wide: the first knob always has room under the name.
    if (getHeight() < w)
    {
        setSize (w, w);   // lays out again at the new size
        return;
    }

    const auto side = (2 * w) / 3;
    const auto pitch = side + 2;
    // The top 20 pixels belong to the name. At 60 by 200, side is 40 and pitch 42, so 180 / 42
    // lets 4 knobs show if the processor has that many parameters.
    const auto shown = pitch > 0 ? juce::jmin (processor.getNumParams(), (getHeight() - 20) / pitch) : 0;

    while ((int) knobs.size() < shown)
    {
        // The count before the insertion is the parameter index, which keeps knob i on parameter
        // i.
        auto& knob = knobs.emplace_back (std::make_unique<VQ_Slider> (processor.getControlParameter ((int) knobs.size())));
        copyAllExplicitColoursTo (*knob);
        addAndMakeVisible (*knob);
    }

    for (int i = 0; i < (int) knobs.size(); ++i)
    {
        knobs[(size_t) i]->setVisible (i < shown);
        if (i < shown)
            knobs[(size_t) i]->setBounds (w / 6, 20 + i * pitch, side, side);
    }
}

void InternalPluginPanel::paint (juce::Graphics& g)
{
    refreshColors();
    paintAsSmallContainer (g, this);

    g.setColour (findColour (StyleSheet::textColourId));
    g.drawText (processor.getName(), juce::Rectangle<int> (0, 3, getWidth(), 15), juce::Justification::centred);
}
