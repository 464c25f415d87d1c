/*
 * Routes three kinds of events through one panel: button presses go to the processor, a change of
 * the processor refreshes the panel's own copy of the current preset metadata, and a change of the
 * service client hands over the replies it has gathered. Most paths end in refreshUI(), which runs
 * the layout by hand because the layout also decides whether the staff tools are visible. The
 * purchase question and the folder chooser answer later, so their callbacks hold the panel by weak
 * reference. The processor must outlive the panel, since the destructor still unregisters from it.
 */
#include "Lmr_Preset_Browser.h"

#include "EditorDialogs.h"
#include "presets/views/PresetSavePanel.h"

#include "presets/views/SearchLayout.h"
#include "synth/LumenaraSynthAP.h"
#include "ui/style/PanelFrame.h"
#include "ui/style/StyleSheet.h"

namespace
{
    // Matches on the URL without its query parameters, so a path that merely appears in a
    // parameter value does not count as a reply to that request.
    bool isReplyTo (const API_Adaptor::Response& reply, const juce::String& path)
    {
        return reply.url.toString (false).contains (path);
    }
}

// The processor must not be null: the meter takes the address of its output node in the
// initialiser list, before the body runs.
Lmr_Preset_Browser::Lmr_Preset_Browser (LumenaraSynthAP* p)
    : processor (p), presetBox (p), meter (&p->outNode, "out")
{
    searchView = std::make_unique<SearchLayout> (processor);
    searchView->setAlpha (0.7f);
    addAndMakeVisible (*searchView);
    searchView->refreshUI();

    // The staff tools are added without being made visible; resized() shows them once
    // showsStaffTools() holds.
    addChildComponent (staffMark);
    addChildComponent (scanButton);
    scanButton.addListener (this);
    scanButton.setColour (juce::TextButton::textColourOnId, juce::Colours::red);
    scanButton.setColour (juce::TextButton::buttonColourId, juce::Colours::darkred);

    addChildComponent (reimportButton);
    reimportButton.setColour (juce::TextButton::textColourOnId, juce::Colours::green);
    reimportButton.setColour (juce::TextButton::buttonColourId, juce::Colours::greenyellow);
    // The staff check is repeated at the click because visibility is only brought up to date by
    // resized(), and the sign-in or the debug display may have changed since then.
    reimportButton.onClick = [this] { if (showsStaffTools()) processor->reimportSFZ(); };

    addChildComponent (filterButton);
    filterButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::lightpink);
    filterButton.setColour (juce::TextButton::buttonColourId, juce::Colours::pink.withBrightness (0.25f));
    filterButton.setClickingTogglesState (true);
    // Starts switched on without a notification, so building the panel does not itself call into
    // the voices. Later clicks flip the state before onClick runs, which is why the handler can
    // pass getToggleState() on as the new setting.
    filterButton.setToggleState (true, juce::dontSendNotification);
    filterButton.onClick = [this] { processor->toggleVoiceFilters (filterButton.getToggleState()); };

    addAndMakeVisible (meter);
    if (auto* fader = meter.getGainSlider())
    {
        fader->setMidiParam (processor->getControlParameter (LumenaraSynthAP::volumeIndex), false);
        // The label is refreshed only when the name really changes.
        if (fader->getName() != "Out")
        {
            fader->setName ("Out");
            fader->refreshLabel();
        }
        fader->getLabel().setColour (juce::Label::textColourId, juce::Colours::darkgrey);
    }

    // The flags name the edge on which each button joins its neighbour. Both report through
    // buttonClicked(), not through onClick.
    for (auto [button, tip, edge] : { std::tuple (&nextButton, "Next Preset", (int) juce::Button::ConnectedOnLeft),
                                      std::tuple (&previousButton, "Previous Preset", (int) juce::Button::ConnectedOnRight) })
    {
        button->setTooltip (tip);
        button->setConnectedEdges (edge);
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button->setToggleState (true, juce::dontSendNotification);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    // The button keeps its own copies of the drawables, so the style's icon stays with the style.
    // Under another look-and-feel the cast gives null and the button simply has no image.
    if (auto* style = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        saveButton.setImages (&style->saveIcon, nullptr, nullptr, nullptr, &style->saveIcon);
    saveButton.setTooltip ("save preset");
    saveButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    saveButton.setToggleState (true, juce::dontSendNotification);
    saveButton.addListener (this);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (presetBox);

    buyButton.addListener (this);
    addAndMakeVisible (buyButton);

    scope = std::make_unique<FMOscScope> (processor);
    addAndMakeVisible (*scope);
    processor->addChangeListener (this);
    client.addChangeListener (this);
    // A deep copy, so later edits to the processor's tree do not reach the panel until the next
    // change message replaces it.
    focusedPreset = processor->getCurrentMetadata().createCopy();
    searchView->showLocalLibrary (true);

    // The search view and the scope must both exist by this point, because resized() dereferences
    // them without a check.
    resized();
    repaint();
}

// Both registrations are undone while the members are still alive. The buttons need no such step,
// as they are members and die with the panel.
Lmr_Preset_Browser::~Lmr_Preset_Browser()
{
    processor->removeChangeListener (this);
    client.removeChangeListener (this);
}

juce::Button& Lmr_Preset_Browser::getStaffButton (int index) noexcept
{
    // The order of this array is what the index means to callers. An index out of range is
    // clamped: -1 gives staffMark and 7 gives filterButton.
    juce::Button* buttons[] = { &staffMark, &scanButton, &reimportButton, &filterButton };
    return *buttons[juce::jlimit (0, 3, index)];
}

bool Lmr_Preset_Browser::showsStaffTools() const
{
    return sharedData->isUserAdmin() && sharedData->showDebug;
}

bool Lmr_Preset_Browser::isPackMode() const
{
    return searchView->isPackMode();
}

void Lmr_Preset_Browser::setPackMode (bool packs)
{
    // The mode is set before the refresh so that the layout and repaint see the new one.
    searchView->setSearchMode (packs ? SearchParameters::presetPackSearch : SearchParameters::presetSearch);
    refreshUI();
}

void Lmr_Preset_Browser::refreshUI()
{
    // Called directly because JUCE calls resized() by itself only when the size changes, while the
    // staff tools depend on state that can change at a constant size.
    resized();
    repaint();
}

//==============================================================================
void Lmr_Preset_Browser::resized()
{
    const auto w = getWidth(), h = getHeight();
    meter.setBounds (w - 40, 4, 36, h / 3 - 30);

    // The staff tools reach the service and the voices: nobody else sees them.
    const auto staff = showsStaffTools();
    for (auto* b : { (juce::Component*) &staffMark, (juce::Component*) &scanButton,
                     (juce::Component*) &reimportButton, (juce::Component*) &filterButton })
        b->setVisible (staff);

    if (staff)
    {
        staffMark.setBounds (4, buyButton.getBottom(), 30, 20);
        const auto b = staffMark.getBottom() + 4;
        scanButton.setBounds (4, b, 40, 20);
        reimportButton.setBounds (4, b + 20, 40, 20);
        filterButton.setBounds (4, reimportButton.getBottom() + 8, 40, 20);
    }

    // The search view starts 4 pixels below the meter and ends 4 above the bottom edge. At a
    // height of 300 the meter spans 4 to 74, so the search view starts at 78 and is 218 high,
    // ending at 296.
    const auto b2 = meter.getBottom() + 4;
    searchView->setBounds (4, b2, w - 8, h - 4 - b2);
    // Needs the search view's new bounds, so it comes after them. The scope runs behind the whole
    // panel and is sent to the back to keep the controls on top.
    scope->setBounds (4, 4, w - 8, searchView->getBottom() - 4);
    scope->toBack();
}

void Lmr_Preset_Browser::paint (juce::Graphics& g)
{
    refreshColors();
    paintLitBox (g, getLocalBounds(), findColour (StyleSheet::deepBackgroundColourId), 0.0f);
}

//==============================================================================
void Lmr_Preset_Browser::buttonClicked (juce::Button* button)
{
    // Handles only the buttons that registered this panel as listener; the reimport and filter
    // buttons act through onClick. The scan branch checks staff status again at the click.
    if (button == &saveButton)
        showEditorDialog (new PresetSavePanel (processor), "Save Preset");
    else if (button == &nextButton)
        processor->nextPreset();
    else if (button == &previousButton)
        processor->prevPreset();
    else if (button == &buyButton)
        confirmPurchase();
    else if (button == &scanButton && showsStaffTools())
        chooseFolderToImport();
}

void Lmr_Preset_Browser::confirmPurchase()
{
    const auto name = processor->getCurrentPresetName();
    auto done = [safe = juce::WeakReference<Lmr_Preset_Browser> (this)] (int result)
    {
        // Result 1 is the first button, "Buy". Anything else, or a panel closed in the meantime,
        // leaves the credit untouched.
        if (safe == nullptr || result != 1)
            return;

        safe->processor->purchaseCurrentPreset();
        // Copied after the purchase call so that the copy includes whatever that call changed in
        // the metadata.
        safe->focusedPreset = safe->processor->getCurrentMetadata().createCopy();
        safe->refreshUI();
    };

    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Buy Preset",
                                        "Buy \"" + name + "\" with your credit?", "Buy", "Cancel", this,
                                        juce::ModalCallbackFunction::create (std::move (done)));
}

void Lmr_Preset_Browser::chooseFolderToImport()
{
    // Held in a member because the chooser must stay alive until its asynchronous callback has
    // run.
    chooser = std::make_unique<juce::FileChooser> ("Rescan Dir", juce::File(), "*.sfz");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [safe = juce::WeakReference<Lmr_Preset_Browser> (this)] (const juce::FileChooser& fc)
                          {
                              const auto folder = fc.getResult();
                              // The panel may be gone when the chooser answers, and a result that
                              // is not an existing directory starts no import.
                              if (safe != nullptr && folder.isDirectory())
                                  safe->processor->startBatchImport (folder);
                          });
}

//==============================================================================
void Lmr_Preset_Browser::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &client)
    {
        const auto replies = client.getResponsesToConsume();
        if (! replies.isEmpty())
        {
            const auto& newest = replies.getReference (replies.size() - 1);

            // Audio information adds no presets, so it needs a repaint and no collecting.
            if (isReplyTo (newest, "clip/get_audio_info/"))
            {
                repaint();
            }
            else
            {
                // A preset reply switches the search view from packs to presets, so that the view
                // shows the kind of result that arrived.
                if (isReplyTo (newest, "presets/get_presets/"))
                    setPackMode (false);
                getMostRecentSearchResults();
            }
        }
    }
    else if (source == processor)
    {
        focusedPreset = processor->getCurrentMetadata().createCopy();
    }

    refreshUI();
}

void Lmr_Preset_Browser::getMostRecentSearchResults()
{
    const auto replies = client.getResponsesToConsume();

    // Walks from the newest reply to the oldest and lets the first pack or preset reply decide.
    // With a preset reply followed by a pack reply and then another kind, the last is skipped and
    // the pack reply ends the search with nothing added.
    for (int i = replies.size(); --i >= 0;)
    {
        const auto& reply = replies.getReference (i);

        if (isReplyTo (reply, "presets/search_packs/"))
            return;

        if (isReplyTo (reply, "presets/get_presets/"))
        {
            // Each preset is copied because a ValueTree node can have only one parent. A reply
            // without a "presets" child yields an invalid tree, over which the loop runs zero
            // times. Earlier presets stay in the collection.
            for (const auto& preset : reply.tree.getChildWithName ("presets"))
                presets.appendChild (preset.createCopy(), nullptr);
            return;
        }
    }
}
