#pragma once

#include "FMOscScope.h"

#include "online/API_Adaptor.h"
#include "presets/views/PresetsComboBox.h"
#include "framework/views/AudioLevelIndicator.h"
#include "ui/style/ColorShiftingComponent.h"

class LumenaraSynthAP;
class SearchLayout;

/** A preset panel for the synthesizer: the preset search over an oscilloscope background, an
    output meter with an "Out" fader, preset stepping, saving and buying, and a column of staff
    tools (batch import of a folder of SFZ files, re-import of the current bank, the voices'
    anti-aliasing filters) shown only to signed-in staff with the debug display on.

    It follows the processor's current preset and collects the presets that replies of its own
    service client carry. Buying spends the user's credit, so it asks first.

    Message thread only. The processor is not owned and outlives the panel. */
class Lmr_Preset_Browser : public ColorShiftingComponent,
                           public juce::Button::Listener,
                           public juce::ChangeListener
{
public:
    explicit Lmr_Preset_Browser (LumenaraSynthAP* processor);
    ~Lmr_Preset_Browser() override;

    bool isPackMode() const;
    /** Shows packs (true) or presets in the search view. */
    void setPackMode (bool packs);
    void refreshUI();

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Appends the presets of the newest preset reply of the panel's client to the "presets"
        tree, unless a newer pack reply came after it. */
    void getMostRecentSearchResults();

    /** Whether the staff tools are shown: staff signed in and the debug display on. */
    bool showsStaffTools() const;

    SearchLayout& getSearchView() noexcept           { return *searchView; }
    AudioLevelIndicator& getMeter() noexcept         { return meter; }
    FMOscScope& getScope() noexcept                  { return *scope; }
    API_Adaptor& getClient() noexcept                { return client; }
    juce::Button& getStaffButton (int index) noexcept;
    juce::Button& getNextButton() noexcept           { return nextButton; }
    juce::Button& getPreviousButton() noexcept       { return previousButton; }
    juce::Button& getBuyButton() noexcept            { return buyButton; }
    juce::ValueTree getFocusedPreset() const         { return focusedPreset; }
    juce::ValueTree getCollectedPresets() const      { return presets; }

private:
    void chooseFolderToImport();
    void confirmPurchase();

    LumenaraSynthAP* const processor;
    PresetsComboBox presetBox;
    std::unique_ptr<SearchLayout> searchView;
    // The staff tools hold no "sat" switch: it would be laid out only to be hidden, setting a flag nothing reads.
    juce::TextButton staffMark, scanButton { "scan" }, reimportButton { "reimport" }, filterButton { "filter" };
    juce::DrawableButton saveButton { "save program", juce::DrawableButton::ImageOnButtonBackground };
    juce::TextButton nextButton { ">" }, previousButton { "<" };
    std::unique_ptr<FMOscScope> scope;
    juce::ValueTree focusedPreset { "focusedPreset" }, presets { "presets" };
    API_Adaptor client;
    AudioLevelIndicator meter;
    juce::DrawableButton buyButton { "buy", juce::DrawableButton::ImageOnButtonBackground };
    std::unique_ptr<juce::FileChooser> chooser;
    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Lmr_Preset_Browser)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lmr_Preset_Browser)
};
