#pragma once

#include "framework/MySharedData.h"
#include "online/API_Adaptor.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/WholeRowViewport.h"

#include <memory>

class InternalPlugin;

/** The result columns of the search view: one tile per pack on the left (picture, name, preset
    count, explore and download buttons), one row per item of the chosen pack on the right
    (presets or audio clips, with preview, download state and drag-out).

    A press on a tile chooses that pack and asks the store for its items; a double click on a
    row loads the preset into the processor, or loads the audio clip; a press at a row's right
    end downloads the item or, once it is on disk, buys it. When the item column is short or
    scrolled to its end, the columns ask the search client for more. Staff accounts can inspect
    any node in a pop-up menu and drop a new picture onto a pack tile.

    The columns keep a handle on the search view's results tree (linkSearchResults) and listen
    to it; every change is turned into one coalesced refresh on the message thread, so the
    views never act on a tree while another thread changes it. The tiles and rows of a tree
    that was replaced are deleted only in that refresh, never in the call that replaced it: a
    search is often committed by the press that takes the focus from the search field, and
    that press is still on its way to a tile or a row.

    Message thread only. The processor is held weakly; the search client is the search view's
    own (its searches and pages), purchases and item downloads go through the content
    library's client. */
class SearchCols : public ColorShiftingComponent,
                   private juce::ScrollBar::Listener,
                   private juce::ValueTree::Listener,
                   private juce::AsyncUpdater
{
public:
    class PackColumn;
    class PresetColumn;

    SearchCols (InternalPlugin* processor, API_Adaptor& searchClient);
    ~SearchCols() override;

    /** Shows this results tree from now on (the columns start empty when it is another tree). */
    void linkSearchResults (juce::ValueTree& results);

    /** Tiles for new packs, the focused pack's items, then the check for more results. */
    void refreshUI();

    /** Asks for more items when the focused pack has more than its list shows and the item
        column has no scroll bar to page with. */
    void checkForMorePresets();

    /** Downloads the item's asset link unless its file is already there. */
    void downloadAsset (const juce::ValueTree& item);

    /** Loads a row's item into the processor, as a double click on its row does: a preset by
        name, a clip from its file (downloaded first when missing). */
    void loadItem (const juce::ValueTree& item);

    PackColumn& getPackColumn() noexcept        { return *packColumn; }
    PresetColumn& getPresetColumn() noexcept    { return *presetColumn; }
    WholeRowViewport& getPackViewport() noexcept { return packViewport; }
    WholeRowViewport& getItemViewport() noexcept { return itemViewport; }

    /** The link an item's file comes from: its asset's download (else preview) link, replaced
        by the item's own preview link when it has one. */
    static juce::URL getAssetURL (const juce::ValueTree& item);

    /** A pop-up menu of the node's children and properties, for staff. */
    static void displayAsPopup (const juce::ValueTree& node);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void resized() override;

private:
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override           { triggerAsyncUpdate(); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { triggerAsyncUpdate(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override    { triggerAsyncUpdate(); }
    void valueTreeRedirected (juce::ValueTree&) override;
    void handleAsyncUpdate() override;

    juce::WeakReference<InternalPlugin> processor;
    juce::SharedResourcePointer<MySharedData> sharedData;
    API_Adaptor& searchClient;
    API_Adaptor& libraryClient;
    juce::ValueTree results;
    std::unique_ptr<PackColumn> packColumn;
    std::unique_ptr<PresetColumn> presetColumn;
    WholeRowViewport packViewport, itemViewport;
    bool relinkPending = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SearchCols)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchCols)
};

//==============================================================================
/** The pack tiles, one under the other; the focused one twice as high as the rest. */
class SearchCols::PackColumn : public ColorShiftingComponent
{
public:
    class PackItem;

    explicit PackColumn (API_Adaptor& searchClient);
    ~PackColumn() override;

    /** A tile for each named pack not shown yet, the tiles in the packs' order; when no tile
        is focused, focuses the one of the pack focused before the last clear, else the
        first. */
    void addPacks (const juce::ValueTree& packs);
    void setFocusedPack (const juce::ValueTree& pack);
    juce::ValueTree getFocusedPack() const noexcept { return focusedPack; }
    void viewFocusedPackItems();
    void clear();

    int getNumTiles() const noexcept            { return tiles.size(); }
    PackItem* getTile (int index) const noexcept { return tiles[index]; }
    PackItem* getTileFor (const juce::Component*) const;
    PackItem* getFocusedTile() const;

    void resized() override;

private:
    API_Adaptor& searchClient;
    juce::ValueTree focusedPack;
    juce::String focusedBeforeClear;
    juce::OwnedArray<PackItem> tiles;
};

//==============================================================================
/** The rows of the focused pack's items. */
class SearchCols::PresetColumn : public ColorShiftingComponent
{
public:
    class PresetItem;

    PresetColumn() = default;
    ~PresetColumn() override;

    /** One row per child with "name" or "title", in order; rows are reused and rebound. */
    void setPresets (const juce::ValueTree& list);

    /** A row for an item of the list that no row shows yet (by "name", else "title"). */
    void addPreset (const juce::ValueTree& item);

    void setFocusedItem (const juce::ValueTree& item);
    juce::ValueTree getFocusedItem() const noexcept { return focusedItem; }
    juce::ValueTree getList() const noexcept        { return list; }
    void clear();

    int getNumRows() const noexcept                  { return rows.size(); }
    PresetItem* getRow (int index) const noexcept    { return rows[index]; }
    PresetItem* getRowFor (const juce::Component*) const;

    void resized() override;

    static constexpr int rowHeight = 20;

private:
    juce::ValueTree list, focusedItem;
    juce::OwnedArray<PresetItem> rows;
};
