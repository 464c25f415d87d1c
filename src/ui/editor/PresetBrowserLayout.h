#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** Stand-in for the preset browser, until the preset views arrive: the processor's presets in
    a list, and a "Load" button (or a double click) that loads the selected one. Message thread
    only. */
class PresetBrowserLayout : public juce::Component,
                            private juce::ListBoxModel
{
public:
    explicit PresetBrowserLayout (InternalPlugin* processor);

    /** The browser's title: the processor's name and " Presets". */
    juce::String getTitle() const;

    juce::ListBox& getList() noexcept { return list; }
    void loadSelected();

    void resized() override;

private:
    int getNumRows() override { return names.size(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int, const juce::MouseEvent&) override { loadSelected(); }

    juce::WeakReference<InternalPlugin> processor;
    juce::StringArray names;
    juce::ListBox list;
    juce::TextButton loadButton { "Load" };
};
