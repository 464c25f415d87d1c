#pragma once

#include "PropertiesBox.h"
#include "SearchLayout.h"

#include "ui/style/ColorShiftingComponent.h"

class InternalPlugin;

/** The content of the preset browser window: the search view below a 30-pixel margin, and a
    "Load" button and a properties box that are built but kept hidden in every layout (nothing
    in the browser chooses an item for them yet).

    Its opener wraps it in a settings window titled with the processor's name and " Presets";
    the window owns and deletes it (so the content is never also deleted at shutdown). Message thread only; the processor is held weakly. */
class PresetBrowserLayout : public ColorShiftingComponent,
                            private juce::Button::Listener
{
public:
    explicit PresetBrowserLayout (InternalPlugin* processor);
    ~PresetBrowserLayout() override;

    /** The browser's title: the processor's name and " Presets". */
    juce::String getTitle() const;

    SearchLayout& getSearchView() noexcept       { return searchView; }
    juce::TextButton& getLoadButton() noexcept   { return loadButton; }
    PropertiesBox& getPropertiesBox() noexcept   { return propertiesBox; }

    /** What "Load" does with the search view's focused item, by the search kind: loads a
        preset by its name (and hides the browser), loads or downloads an audio clip. */
    void loadFocusedItem();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;

    juce::WeakReference<InternalPlugin> processor;
    juce::ValueTree item { "preset" };
    juce::TextButton loadButton { "Load" };
    SearchLayout searchView;
    PropertiesBox propertiesBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserLayout)
};
