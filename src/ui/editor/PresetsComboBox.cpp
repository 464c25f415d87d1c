/*
 * Mirrors an InternalPlugin's preset list in a popup menu. Each change message from the plugin
 * reaches refreshUI(), which rebuilds the menu, names and shownName together; paint() draws
 * shownName, and a pick goes back through menuItemChosen() to loadPreset(). A processor of another
 * type leaves the plugin pointer null and the control disabled.
 */
#include "PresetsComboBox.h"

#include "framework/InternalPlugin.h"
#include "ui/style/StyleSheet.h"

PresetsComboBox::PresetsComboBox (juce::AudioPluginInstance* p)
    : plugin (dynamic_cast<InternalPlugin*> (p))
{
    if (plugin != nullptr)
        plugin->addChangeListener (this);

    refreshUI();
}

PresetsComboBox::~PresetsComboBox()
{
    if (plugin != nullptr)
        plugin->removeChangeListener (this);
}

void PresetsComboBox::refreshUI()
{
    menu.clear();
    names.clear();

    if (plugin != nullptr)
    {
        names = plugin->presetNames;
        shownName = plugin->getCurrentPresetName();
        // Item ids start at 1 because JUCE's menu reports 0 when it is dismissed without a pick.
        for (int i = 0; i < names.size(); ++i)
            menu.addItem (i + 1, names[i], true, names[i] == shownName);
    }

    setEnabled (! names.isEmpty());
    repaint();
}

void PresetsComboBox::menuItemChosen (int id)
{
    // A dismissed menu gives 0 - 1 = -1, which fails this range check, so nothing loads.
    if (plugin != nullptr && juce::isPositiveAndBelow (id - 1, names.size()))
        plugin->loadPreset (names[id - 1], false);
}

void PresetsComboBox::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    // The menu returns at once and answers later, when this component may already be deleted.
    juce::Component::SafePointer<PresetsComboBox> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [self] (int id)
    {
        if (self != nullptr)
            self->menuItemChosen (id);
    });
}

void PresetsComboBox::paint (juce::Graphics& g)
{
    refreshColors();
    g.setColour (findColour (StyleSheet::deepBackgroundColourId));
    g.fillRect (getLocalBounds());
    g.setColour (findColour (StyleSheet::textColourId));
    g.drawText (shownName, getLocalBounds().reduced (4, 0), juce::Justification::centred, true);
}
