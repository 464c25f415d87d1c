/*
 * Lists the processor's presets and loads the selected one, from the button or a double click. The
 * names are copied once at construction, so presets added later do not appear in an open browser.
 */
#include "PresetBrowserLayout.h"

#include "framework/InternalPlugin.h"
#include "ui/style/StyleSheet.h"

PresetBrowserLayout::PresetBrowserLayout (InternalPlugin* p) : processor (p)
{
    if (p != nullptr)
        names = p->presetNames;

    list.setModel (this);
    addAndMakeVisible (list);
    loadButton.onClick = [this] { loadSelected(); };
    addAndMakeVisible (loadButton);
    setSize (400, 300);
}

juce::String PresetBrowserLayout::getTitle() const
{
    auto* p = processor.get();
    return (p != nullptr ? p->getName() : juce::String()) + " Presets";
}

void PresetBrowserLayout::loadSelected()
{
    const auto row = list.getSelectedRow();
    // The selected row is -1 when nothing is selected, which the range check rejects, so the
    // button then does nothing.
    if (auto* p = processor.get(); p != nullptr && juce::isPositiveAndBelow (row, names.size()))
        p->loadPreset (names[row], false);
}

void PresetBrowserLayout::resized()
{
    // The bottom 30 pixels are kept for the button: at a height of 300 the list ends at 270 and
    // the button spans 274 to 296.
    list.setBounds (0, 0, getWidth(), getHeight() - 30);
    loadButton.setBounds (getWidth() - 84, getHeight() - 26, 80, 22);
}

void PresetBrowserLayout::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
        g.fillAll (findColour (StyleSheet::accentColourId).withAlpha (0.4f));

    g.setColour (findColour (StyleSheet::textColourId));
    g.drawText (names[row], 4, 0, width - 8, height, juce::Justification::centredLeft, true);
}
