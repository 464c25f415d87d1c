/*
 * Offers the kinds a modulator slot can hold as a grid of icon buttons, built from one table of
 * labels and kinds. A click writes the chosen kind to the modulator and raises its rebuild flag;
 * nothing is replaced here. The buttons paint themselves, so the grid's own paint just refreshes
 * the colours.
 */
#include "BlankModUI.h"

#include "ui/style/StyleSheet.h"

namespace
{

    struct Choice
    {
        const char* label;
        AutoMod::MOD_TYPE kind;
    };

    // MIDI modulators are made by their owner, never chosen here.
    constexpr Choice choices[] = { { "meta", AutoMod::META },          { "adsr", AutoMod::ADSR }, { "lfo", AutoMod::LFO },
                                   { "env fol", AutoMod::ENV_FOLLOWER }, { "Seq", AutoMod::STEP_SEQUENCE },
                                   { "Curve", AutoMod::CURVE } };
}

BlankModUI::AutoTypeSelect::AutoTypeSelect (const juce::String& label, int kindToChoose)
    : juce::TextButton (label), kind (kindToChoose)
{
    setButtonText (label);
    icon = std::make_unique<juce::DrawablePath>();
    icon->setPath (AutoMod::getIconFor (kind));
}

void BlankModUI::AutoTypeSelect::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (w < 20 || h < 20)
        return;

    g.setColour (findColour (StyleSheet::panelColourId));
    g.fillRect (getLocalBounds().reduced (2));

    g.setColour (findColour (StyleSheet::textColourId));
    g.drawText (getButtonText().toUpperCase(), 0, 0, w, h / 3, juce::Justification::centred, true);

    // The label takes the top third and the icon the rest with a margin of 6: a 60 by 60 button
    // gives an icon area at (6, 26) of 48 by 28.
    const juce::Rectangle<float> iconArea (6.0f, (float) (h / 3 + 6), (float) juce::jmax (w - 12, 0),
                                           (float) juce::jmax (h - h / 3 - 12, 0));
    g.setColour (juce::Colours::darkgrey);
    g.fillRect (iconArea);

    if (! icon->getPath().isEmpty())
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);

    if (isMouseOver())
    {
        g.setColour (findColour (StyleSheet::accentColourId));
        g.drawRect (getLocalBounds(), 1);
    }
}

//==============================================================================
BlankModUI::BlankModUI (AutoMod::Ptr modulator)
    : mod (std::move (modulator))
{
    for (const auto& choice : choices)
    {
        auto* button = buttons.add (new AutoTypeSelect (choice.label, choice.kind));
        addAndMakeVisible (button);

        button->onClick = [this, kind = choice.kind]
        {
            if (mod == nullptr)
                return;

            // The kind is set before the flag goes up, so whoever acts on the flag finds the new
            // kind in place.
            mod->setType (kind);
            // Raised even when the kind was already this one, so the slot is built afresh.
            mod->rebuild = true;
        };
    }
}

BlankModUI::~BlankModUI()
{
    for (int i = buttons.size(); --i >= 0;)
        buttons.remove (i);
}

void BlankModUI::paint (juce::Graphics&)
{
    refreshColors();
}

void BlankModUI::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The largest square that fits two rows with one gap of 4 and three columns with two. At 200
    // by 120 this is min (58, 64) = 58, which leaves left = 9 and top = 0; button 4 then lands at
    // (71, 62).
    const auto side = juce::jmin ((h - 4.0f) / 2.0f, (w - 8.0f) / 3.0f);
    const auto left = (w - (3.0f * side + 8.0f)) / 2.0f;
    const auto top = (h - (2.0f * side + 4.0f)) / 2.0f;

    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds ((int) ((side + 4.0f) * (float) (i % 3) + left), (int) ((side + 4.0f) * (float) (i / 3) + top),
                               (int) side, (int) side);
}

// The caller owns the returned editor. The editor's Ptr counts a reference to this modulator, so
// the modulator must already be managed by such pointers.
juce::Component* AutoMod::getEditor()
{
    return new BlankModUI (this);
}
