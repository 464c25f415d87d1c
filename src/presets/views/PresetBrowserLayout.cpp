/*
 * Hosts the search view and turns its focused item into an action on the processor: a preset is
 * loaded by name, a clip is loaded from disk or fetched first. The processor may go away before
 * the window does, so each use gets it from the weak reference and tests it.
 */
#include "PresetBrowserLayout.h"

#include "presets/BrowserShared.h"

#include "framework/InternalPlugin.h"
#include "ui/style/StyleSheet.h"

// The properties box is given item, so item must stay declared before it: members are built in the
// order of their declaration.
PresetBrowserLayout::PresetBrowserLayout (InternalPlugin* p)
    : processor (p), searchView (p), propertiesBox (item)
{
    addChildComponent (loadButton);
    loadButton.addListener (this);
    loadButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    loadButton.setEnabled (false);

    addAndMakeVisible (searchView);
    addChildComponent (propertiesBox);

    // Lays the children out at once through resized(), so it follows their setup.
    setSize (450, 600);
    setRepaintsOnMouseActivity (true);
}

PresetBrowserLayout::~PresetBrowserLayout()
{
    loadButton.removeListener (this);
}

juce::String PresetBrowserLayout::getTitle() const
{
    // Without a processor the title is just " Presets", with its leading space.
    auto* p = processor.get();
    return (p != nullptr ? p->getName() : juce::String()) + " Presets";
}

void PresetBrowserLayout::loadFocusedItem()
{
    auto* p = processor.get();
    if (p == nullptr)
        return;

    const auto focused = searchView.getFocusedTree();

    switch (searchView.getSearchParams().kind)
    {
        case SearchParameters::audioClipSearch:
        {
            if (! focused.hasProperty ("download_link") && ! focused.hasProperty ("preview_link"))
                return;

            // An owned clip uses the full download, any other its preview. The link chosen can be
            // empty although the row has the other one, hence the test below.
            const auto link = (bool) focused["owned"] ? focused["download_link"].toString() : focused["preview_link"].toString();
            const juce::URL url (link);

            if (link.isEmpty())
                return;

            // A clip not yet on disk is only requested here; loading it takes another call once
            // the file has arrived.
            if (const auto file = BrowserShared::getLocalFileForDownload (url); file.existsAsFile())
                p->loadAudio (file);
            else
                p->apiAdaptor.download (url);
            return;
        }

        case SearchParameters::presetSearch:
        {
            // The first name that is not empty wins, and the browser hides only if one was found.
            for (auto key : { "preset_name", "presetName", "name" })
                if (const auto name = focused[key].toString(); name.isNotEmpty())
                {
                    p->loadPreset (name, false);
                    setVisible (false);
                    return;
                }
            return;
        }

        default:
            return;
    }
}

void PresetBrowserLayout::buttonClicked (juce::Button* button)
{
    if (button == &loadButton)
        loadFocusedItem();
}

void PresetBrowserLayout::mouseDown (const juce::MouseEvent&)
{
    toFront (true);
}

void PresetBrowserLayout::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (StyleSheet::backgroundColourId));
}

void PresetBrowserLayout::resized()
{
    // At 450 by 600 the search view gets 442 by 566 at (4, 30). The limits keep a very small
    // window from giving negative sizes.
    searchView.setBounds (4, 30, juce::jmax (0, getWidth() - 8), juce::jmax (0, getHeight() - 34));
    propertiesBox.setVisible (false);
    loadButton.setBounds (propertiesBox.getX() + 4, getHeight() - 30, juce::jmax (0, propertiesBox.getWidth() - 8), 26);
    loadButton.toFront (false);
    loadButton.setVisible (false);
}
