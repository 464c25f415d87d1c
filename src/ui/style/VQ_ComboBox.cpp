/*
 * Keeps the box's selection in a scene tree, under a child whose type is worked out from the
 * current component and parent names on each call. A saved index is found again only if both names
 * reduce to the same key when loading.
 */
#include "VQ_ComboBox.h"

#include "StyleSheet.h"

namespace
{
    // Drops spaces and punctuation so the result can serve as an identifier: "VQ combobox" inside
    // "Osc 1" gives "VQcomboboxOsc1".
    juce::String itemIdentifier (const juce::String& s)
    {
        return s.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
    }
}

VQ_ComboBox::VQ_ComboBox (const juce::String& name)
    : juce::ComboBox (name),
      nameLabel ("namelabel", name)
{
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setFont (juce::Font (12.0f, juce::Font::italic));
    nameLabel.setColour (juce::Label::textColourId, findColour (StyleSheet::textColourId));
    nameLabel.setSize (getWidth(), 10);
    nameLabel.setVisible (false);
    nameLabel.setWantsKeyboardFocus (false);

    setName ("VQ combobox");
}

void VQ_ComboBox::colourChanged()
{
    juce::ComboBox::colourChanged();

    // The base class's text label is a child and gets the colours; nameLabel is never added as
    // one, so it is not reached.
    for (auto* child : getChildren())
        copyAllExplicitColoursTo (*child);
}

juce::Identifier VQ_ComboBox::getSceneKey() const
{
    const auto* parent = getParentComponent();
    jassert (parent != nullptr);  // the key names the parent too

    const auto key = itemIdentifier (getName()) + itemIdentifier (parent != nullptr ? parent->getName() : juce::String());
    return key.isNotEmpty() ? juce::Identifier (key) : juce::Identifier ("VQcombobox");
}

void VQ_ComboBox::saveToScene (juce::ValueTree& tree)
{
    tree.getOrCreateChildWithName (getSceneKey(), nullptr).setProperty ("selectedIndex", getSelectedItemIndex(), nullptr);
}

void VQ_ComboBox::loadFromScene (juce::ValueTree& tree)
{
    // A missing child yields an invalid tree, which answers with the default 0.
    const int index = tree.getChildWithName (getSceneKey()).getProperty ("selectedIndex", 0);
    setSelectedItemIndex (index, juce::sendNotificationAsync);
}
