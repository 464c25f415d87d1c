#pragma once

#include "SearchCols.h"

/** One item row of the result columns: a preset or an audio clip with its label, a play
    square when it can be previewed, a cloud while its file is not on disk, a glow that fades
    after the mouse leaves, and drag-out of its file or link.

    Message thread only. The node is an item node of the results tree. */
class SearchCols::PresetColumn::PresetItem : public ColorShiftingComponent,
                                             public juce::DragAndDropContainer,
                                             private juce::Timer
{
public:
    explicit PresetItem (juce::ValueTree item);
    ~PresetItem() override;

    juce::ValueTree getNode() const noexcept    { return node; }
    void setNode (const juce::ValueTree& item);
    bool isFocused() const noexcept             { return focused; }
    void setFocused (bool shouldBeFocused)      { focused = shouldBeFocused; }

    /** The label: "title", else "name". */
    juce::String getLabel() const;

    /** The file this item has on disk, if any (the asset's download, its own path, or the
        user's preset file of its product, pack and name). */
    juce::File getLocalFile() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    static constexpr int fadeTicks = 50;

private:
    void timerCallback() override;
    bool isPreviewing() const;

    juce::ValueTree node;
    int fadeCount = 100;
    juce::SharedResourcePointer<MySharedData> sharedData;
    bool focused = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetItem)
};
