#pragma once

#include "SearchCols.h"

/** One pack tile of the result columns: the pack's picture (downloaded on first sight), its
    name and preset count, and buttons to explore the pack and to download it whole (the
    collecting packs "All" and "User" have neither). Staff can drop a new picture on it.

    Message thread only. The node is a pack node of the results tree; the pack's items are asked
    for on the search client of the view the tile sits in, pictures and pack information on the
    content library's client (one download of a picture for the whole process). */
class SearchCols::PackColumn::PackItem : public ColorShiftingComponent,
                                         public juce::FileDragAndDropTarget,
                                         private juce::Timer
{
public:
    PackItem (juce::ValueTree pack, API_Adaptor& searchClient);
    ~PackItem() override;

    juce::ValueTree getNode() const noexcept    { return node; }
    bool isFocused() const noexcept             { return focused; }
    void setFocused (bool shouldBeFocused)      { focused = shouldBeFocused; }

    /** The download state, then the picture: fetched when missing, loaded when new on disk,
        deleted when unreadable so that it is fetched again. */
    void refreshUI();

    /** Asks the store for the pack's items: an audio pack's first page, else a preset pack's. */
    void viewPackItems();

    /** The count line a chosen tile shows: "1 preset", "12 presets". */
    static juce::String countText (int presets);

    bool hasImage() const noexcept              { return image.isValid(); }
    bool isCollectingPack() const;
    juce::DrawableButton& getViewButton() noexcept     { return viewButton; }
    juce::DrawableButton& getDownloadButton() noexcept { return downloadButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray&) override;
    void fileDragEnter (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray&) override {}
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    void timerCallback() override;
    bool isDownloading() const;
    void downloadClicked();

    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::ValueTree node;
    juce::File imageFile;
    juce::Image image;
    juce::DrawableButton viewButton { "view", juce::DrawableButton::ImageFitted };
    juce::DrawableButton downloadButton { "download", juce::DrawableButton::ImageFitted };
    API_Adaptor& client;
    API_Adaptor& searchClient;
    bool focused = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackItem)
};
