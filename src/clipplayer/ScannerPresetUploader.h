#pragma once

#include "framework/MySharedData.h"
#include "online/API_Adaptor.h"

class SamplePlayer;

/** A staff tool of the clip player, on a thread of its own ("SP Scanner"): every audio file
    of the desktop folder "Sample Player" (and below) is loaded into the player, uploaded to
    the service as a clip of the pack "Sample Player", saved as a preset of the player, and
    that preset is uploaded and added to the player's preset list. Files whose path says
    "loop" are set looping first. A change message follows when the walk ends.

    Owned by its player, which stops it (between two files) before it goes. Only a signed-in
    staff account (the settings' staff list) may run it. */
class ScannerPresetUploader : public juce::Thread,
                              public juce::ChangeBroadcaster
{
public:
    explicit ScannerPresetUploader (SamplePlayer& player);
    ~ScannerPresetUploader() override;

    void run() override;

    /** The folder scanned: "Sample Player" on the user's desktop. */
    static juce::File getScanFolder();

    /** The first preset file of that name (case aside) in the user's Presets folder of a
        product, links followed and each real folder looked in once. */
    static juce::File findPresetFile (const juce::String& product, const juce::String& name);

private:
    API_Adaptor client;
    juce::SharedResourcePointer<MySharedData> sharedData;
    SamplePlayer& player;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScannerPresetUploader)
};
