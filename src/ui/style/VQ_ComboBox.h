#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The widget set's plain combo box: colours set on the box reach its own text label, and the
    selected index can be kept in a scene tree, in a child named after the box and its parent.
    It carries a name label that is never shown. Message thread only. */
class VQ_ComboBox : public juce::ComboBox
{
public:
    /** The box's component name becomes "VQ combobox"; the given name stays on its label. */
    explicit VQ_ComboBox (const juce::String& name);

    void colourChanged() override;

    /** Selects the index stored in the tree (0 when none is stored), asynchronously notified. */
    void loadFromScene (juce::ValueTree& tree);
    /** Stores the selected index in the tree. */
    void saveToScene (juce::ValueTree& tree);

    /** The type of the tree's child that holds this box's selection: the box's name followed
        by its parent's, each reduced to letters, digits and "_". */
    juce::Identifier getSceneKey() const;

    const juce::Label& getNameLabel() const noexcept { return nameLabel; }

private:
    juce::Label nameLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VQ_ComboBox)
};
