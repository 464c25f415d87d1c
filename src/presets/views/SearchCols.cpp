/*
 * Shows a results tree as two scrolling columns, the packs on the left and the items of the
 * focused pack on the right. linkSearchResults swaps the tree and posts an update;
 * handleAsyncUpdate then empties both columns and refreshUI fills them again, adding tiles for new
 * packs and reusing rows. Further pages are asked for from two places: checkForMorePresets while
 * the item list is too short to scroll, scrollBarMoved once it does. Presses on tiles and rows
 * arrive in one nested mouse listener, which moves the focus and starts pack searches, downloads
 * or purchases, while a double click loads.
 */
#include "SearchCols.h"

#include "library/LibraryKeys.h"

#include "presets/BrowserShared.h"
#include "PackItem.h"
#include "PresetItem.h"

#include "framework/InternalPlugin.h"
#include "framework/VarInt.h"
#include "library/LibraryManager.h"

#include <utility>

namespace
{
    const juce::Identifier clipsId ("clips");

    // Items sit under a presets child or, failing that, a clips child; with neither the result is
    // an invalid tree, which setPresets takes as an empty list.
    juce::ValueTree itemsOf (const juce::ValueTree& pack)
    {
        const auto presets = pack.getChildWithName (LibraryKeys::presets);
        return presets.isValid() ? presets : pack.getChildWithName (clipsId);
    }
}

//==============================================================================
SearchCols::SearchCols (InternalPlugin* p, API_Adaptor& search)
    : processor (p),
      searchClient (search),
      libraryClient (sharedData->getLibrary().getServiceClient())
{
    packColumn = std::make_unique<PackColumn> (searchClient);
    presetColumn = std::make_unique<PresetColumn>();

    addAndMakeVisible (packViewport);
    packViewport.setViewedList (packColumn.get());
    packViewport.getVerticalScrollBar().addListener (this);

    addAndMakeVisible (itemViewport);
    itemViewport.setViewedList (presetColumn.get());
    itemViewport.getVerticalScrollBar().addListener (this);

    addMouseListener (this, true);
    packViewport.setScrollBarPosition (true, true);
    packViewport.setScrollBarsShown (true, false);
    itemViewport.setScrollBarsShown (true, false);
}

SearchCols::~SearchCols()
{
    results.removeListener (this);
    packViewport.setViewedList (nullptr);
    itemViewport.setViewedList (nullptr);
}

void SearchCols::linkSearchResults (juce::ValueTree& newResults)
{
    if (results == newResults)
        return;

    // Removed before the assignment, because assigning to a tree that has listeners reports a
    // redirect by itself; the one report needed is made by hand below.
    results.removeListener (this);
    results = newResults;
    results.addListener (this);
    valueTreeRedirected (results);
}

void SearchCols::valueTreeRedirected (juce::ValueTree&)
{
    relinkPending = true;
    triggerAsyncUpdate();
}

void SearchCols::handleAsyncUpdate()
{
    // The flag has to be down before refreshUI() is called, which returns at once while it is up.
    if (std::exchange (relinkPending, false))
    {
        packColumn->clear();
        presetColumn->clear();
        repaint();
    }

    refreshUI();
}

void SearchCols::refreshUI()
{
    // The tiles still show a replaced tree; the posted update rebuilds them.
    if (relinkPending)
        return;

    if (const auto packs = results.getChildWithName (LibraryKeys::packs); packs.isValid())
        packColumn->addPacks (packs);

    if (const auto pack = packColumn->getFocusedPack(); pack.isValid())
        presetColumn->setPresets (itemsOf (pack));

    for (int i = 0; i < packColumn->getNumTiles(); ++i)
        packColumn->getTile (i)->refreshUI();

    checkForMorePresets();
}

// Asks for more items while the list has no visible scroll bar, since scrollBarMoved() cannot do
// it then.
void SearchCols::checkForMorePresets()
{
    if (itemViewport.getVerticalScrollBar().isVisible())
        return;

    const auto pack = packColumn->getFocusedPack();
    if (! pack.isValid())
        return;

    const auto listed = presetColumn->getList().getNumChildren();
    // A pack that states no count is expected to have at least one item, so an empty one is still
    // asked for. With a presetCount of 40 and 12 items listed, more are fetched; with no count and
    // 3 of 3 listed, nothing is.
    const auto expected = juce::jmax (pack.getChildWithName (LibraryKeys::presets).getNumChildren(), VarInt::property (pack, LibraryKeys::presetCount, 1));
    if (listed >= expected)
        return;

    const auto id = VarInt::property (pack, LibraryKeys::id, -1);
    const auto& params = searchClient.searchParameters;

    // The client's next page fits if its current search covers this pack: a text search seen
    // through a pack whose id is missing or -1, or a search without text for this very pack.
    // Otherwise, say with pack 7 focused during a search for "bass", the tile fetches its own
    // items.
    if ((id == -1 && params.searchText.isNotEmpty()) || (id == params.packId && params.searchText.isEmpty()))
        searchClient.nextPageOfSearchResults();
    else if (auto* tile = packColumn->getFocusedTile())
        tile->viewPackItems();
}

void SearchCols::downloadAsset (const juce::ValueTree& item)
{
    const auto url = getAssetURL (item);
    const auto file = BrowserShared::getLocalFileForDownload (url);
    if (file != juce::File() && ! file.exists())
        libraryClient.download (url);
}

// The item's own preview link wins over both links of its asset, and the asset's download link
// over the asset's preview link. An item without links yields an empty URL.
juce::URL SearchCols::getAssetURL (const juce::ValueTree& item)
{
    juce::String link;

    if (const auto asset = item.getChildWithName (LibraryKeys::asset); asset.isValid())
    {
        if (asset.hasProperty (LibraryKeys::downloadLink))
            link = asset[LibraryKeys::downloadLink].toString();
        else if (asset.hasProperty (LibraryKeys::previewLink))
            link = asset[LibraryKeys::previewLink].toString();
    }

    if (item.hasProperty (LibraryKeys::previewLink))
        link = item[LibraryKeys::previewLink].toString();

    return link.isNotEmpty() ? juce::URL (link) : juce::URL();
}

void SearchCols::displayAsPopup (const juce::ValueTree& node)
{
    juce::PopupMenu menu;
    const auto propertyItems = [] (juce::PopupMenu& m, const juce::ValueTree& tree)
    {
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto key = tree.getPropertyName (i);
            // Ids start at 1 because a popup menu reserves 0 for being dismissed.
            m.addItem (i + 1, key.toString() + " : " + tree[key].toString());
        }
    };

    for (const auto& child : node)
    {
        juce::PopupMenu sub;
        propertyItems (sub, child);
        menu.addSubMenu (child.getType().toString(), sub);
    }

    propertyItems (menu, node);
    menu.showMenuAsync (juce::PopupMenu::Options());
}

//==============================================================================
void SearchCols::mouseDown (const juce::MouseEvent& e)
{
    const auto staffMenu = sharedData->isUserAdmin() && e.mods.isPopupMenu();

    if (auto* row = presetColumn->getRowFor (e.eventComponent))
    {
        const auto item = row->getNode();
        presetColumn->setFocusedItem (item);
        packColumn->setFocusedPack (item.getParent().getParent());

        if (staffMenu)
            displayAsPopup (item);

        const auto local = e.getEventRelativeTo (row);
        // The last 20 pixels of a row are its action area: in a row 150 wide, x from 131 on. A
        // file already on disk leads to a purchase, a missing one to a download; an item with a
        // title is bought as a clip, one without as a preset.
        if (local.x > row->getWidth() - 20)
        {
            const auto file = BrowserShared::getLocalFileForDownload (getAssetURL (item));
            if (file != juce::File() && file.exists())
            {
                if (item.hasProperty (LibraryKeys::title))
                    libraryClient.purchaseAudioClip (VarInt::property (item, LibraryKeys::id, -1));
                else
                    libraryClient.purchase_preset (VarInt::property (item, LibraryKeys::id, -1));
            }
            else
            {
                downloadAsset (item);
            }
        }
    }
    else if (auto* tile = packColumn->getTileFor (e.eventComponent); tile != nullptr && e.eventComponent == tile)
    {
        // Presses on a tile's own child components do not get here, so they leave the search as it
        // is.
        const auto pack = tile->getNode();
        packColumn->setFocusedPack (pack);

        if (const auto items = itemsOf (pack); items.isValid())
            presetColumn->setPresets (items);
        else
            presetColumn->clear();

        // Changes go into a copy, taken before reset(), and reach the client through
        // refreshSearch() below. A pack is searched by id if it has one (the "All" pack of a
        // preset search has -1), else by name with the id set to -1.
        auto params = searchClient.searchParameters;
        if (pack.hasProperty (LibraryKeys::id))
        {
            params.packId = VarInt::read (pack[LibraryKeys::id], 0);
            params.packName = {};
        }
        else if (pack.hasProperty (LibraryKeys::name))
        {
            params.packId = -1;
            params.packName = pack[LibraryKeys::name].toString();
        }

        searchClient.reset();
        params.page = 0;
        params.pageCount = 0;
        searchClient.refreshSearch (params, true);
        itemViewport.getVerticalScrollBar().setCurrentRangeStart (0.0, juce::sendNotificationAsync);

        if (staffMenu)
            displayAsPopup (pack);
    }

    checkForMorePresets();
}

void SearchCols::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (auto* row = presetColumn->getRowFor (e.eventComponent))
        loadItem (row->getNode());
}

// Presets load by name through the processor; in the other search kinds the item stands for an
// audio file, loaded from disk or downloaded first. Without a processor, or for a preset without a
// name, nothing happens.
void SearchCols::loadItem (const juce::ValueTree& item)
{
    auto* p = processor.get();
    if (p == nullptr)
        return;

    if (searchClient.searchParameters.kind == SearchParameters::presetSearch)
    {
        if (item.hasProperty (LibraryKeys::name))
        {
            p->updateLibraryMeta (item.createCopy());
            p->loadPreset (item[LibraryKeys::name].toString(), false);
        }
        return;
    }

    const auto url = getAssetURL (item);
    const auto file = url.isEmpty() && item.hasProperty (LibraryKeys::path) ? juce::File (item[LibraryKeys::path].toString())
                                                                 : BrowserShared::getLocalFileForDownload (url);

    if (file != juce::File() && file.existsAsFile())
    {
        p->loadAudio (file);
        return;
    }

    // Fetched by the processor's own client, so that the clip loads into it when it arrives.
    if (file != juce::File() && ! url.isEmpty())
        p->apiAdaptor.download (url);
}

void SearchCols::scrollBarMoved (juce::ScrollBar* bar, double)
{
    if (bar != &itemViewport.getVerticalScrollBar() || ! bar->isVisible())
        return;

    // Fetches when the view's end is within 15 of the list's end: with a total of 600, an end at
    // 590 does and one at 580 does not. A busy client is left alone, so scrolling on during a
    // request does not pile up further ones.
    const auto total = bar->getMaximumRangeLimit();
    if (total <= 30.0 || bar->getCurrentRange().getEnd() + 15.0 < total || searchClient.isBusy())
        return;

    if (const auto pack = packColumn->getFocusedPack(); pack.isValid())
        searchClient.searchParameters.packId = VarInt::property (pack, LibraryKeys::id, -1);

    searchClient.nextPageOfSearchResults();
}

void SearchCols::resized()
{
    const auto thickness = packViewport.getScrollBarThickness();
    // The lists end at their last whole row, so the columns may stop short of the bottom.
    const auto half = getWidth() / 2;
    packViewport.setAvailableBounds (getLocalBounds().withWidth (half));
    itemViewport.setAvailableBounds (getLocalBounds().withTrimmedLeft (half));

    const auto columnWidth = juce::jmax (0, getWidth() / 2 - 4 - thickness);
    packColumn->setBounds (thickness + 4, 0, columnWidth, getHeight());
    presetColumn->setBounds (4, 0, columnWidth, getHeight());
    // Called by hand because setBounds() does not call it when the size stays the same; each
    // column then sets its own height.
    packColumn->resized();
    presetColumn->resized();
}

//==============================================================================
SearchCols::PackColumn::PackColumn (API_Adaptor& search) : searchClient (search)
{
}

SearchCols::PackColumn::~PackColumn() = default;

void SearchCols::PackColumn::addPacks (const juce::ValueTree& packs)
{
    const juce::ScopedLock sl (BrowserShared::getSearchLock());

    for (const auto& pack : packs)
    {
        if (! pack.hasProperty (LibraryKeys::name))
            continue;

        const auto name = pack[LibraryKeys::name].toString();
        const auto shown = std::any_of (tiles.begin(), tiles.end(), [&name] (PackItem* t) { return t->getNode()[LibraryKeys::name].toString() == name; });
        if (! shown)
            addAndMakeVisible (tiles.add (new PackItem (pack, searchClient)));
    }

    // The tiles in the packs' order, whichever pack's results came first.
    int place = 0;
    // With tiles A, C, All and packs All, A, C, the first pass moves the tile at 2 to 0, and the
    // other two are then already in place.
    for (const auto& pack : packs)
        for (int i = place; i < tiles.size(); ++i)
            if (tiles[i]->getNode() == pack)
            {
                tiles.move (i, place++);
                break;
            }

    if (! focusedPack.isValid() && ! tiles.isEmpty())
    {
        // After a rebuild the pack focused before clear() gets the focus back if its tile is here
        // by now; otherwise the first tile takes it.
        auto* tile = tiles.getFirst();
        for (auto* t : tiles)
            if (focusedBeforeClear.isNotEmpty() && t->getNode()[LibraryKeys::name].toString() == focusedBeforeClear)
                tile = t;

        setFocusedPack (tile->getNode());
    }

    resized();
    repaint();
}

void SearchCols::PackColumn::setFocusedPack (const juce::ValueTree& pack)
{
    focusedPack = pack;
    for (auto* tile : tiles)
        tile->setFocused (tile->getNode() == pack);

    resized();
    repaint();
}

void SearchCols::PackColumn::viewFocusedPackItems()
{
    if (auto* tile = getFocusedTile())
        tile->viewPackItems();
}

void SearchCols::PackColumn::clear()
{
    // An already empty focus keeps the name remembered earlier, so clearing twice in a row does
    // not lose it.
    if (focusedPack.isValid())
        focusedBeforeClear = focusedPack[LibraryKeys::name].toString();

    tiles.clear();
    focusedPack = {};
    resized();
}

SearchCols::PackColumn::PackItem* SearchCols::PackColumn::getTileFor (const juce::Component* c) const
{
    for (auto* tile : tiles)
        if (c == tile || tile->isParentOf (c))
            return tile;

    return nullptr;
}

SearchCols::PackColumn::PackItem* SearchCols::PackColumn::getFocusedTile() const
{
    for (auto* tile : tiles)
        if (tile->isFocused())
            return tile;

    return nullptr;
}

void SearchCols::PackColumn::resized()
{
    const auto w = getWidth();
    int y = 0;

    for (auto* tile : tiles)
    {
        // The focused tile is square and the others half as high, up to 200: a width of 150 gives
        // 150 and 75, a width of 500 gives 200 for both.
        const auto h = juce::jmin (200, tile->isFocused() ? w : w / 2);
        tile->setBounds (0, y, w, h);
        y += h + 2;
    }

    // A changed height makes setSize() call resized() again; that pass works out the same height
    // from the same width and ends there.
    setSize (w, tiles.isEmpty() ? 16 : y + 16);
}

//==============================================================================
SearchCols::PresetColumn::~PresetColumn() = default;

void SearchCols::PresetColumn::setPresets (const juce::ValueTree& newList)
{
    if (! newList.isValid() || newList.getNumChildren() == 0)
        rows.clear();

    list = newList;
    int k = 0;

    for (const auto& child : list)
    {
        if (! child.hasProperty (LibraryKeys::name) && ! child.hasProperty (LibraryKeys::title))
            continue;

        // Rows are reused by position: the k-th listed child takes over row k, and past the last
        // row, where the lookup gives null, a new one is made. Children with neither name nor
        // title are not counted, so they leave no gap.
        if (auto* row = rows[k])
        {
            if (row->getNode() != child)
            {
                row->setNode (child);
                row->repaint();
            }
        }
        else
        {
            addAndMakeVisible (rows.add (new PresetItem (child)));
        }

        ++k;
    }

    rows.removeRange (k, rows.size() - k);
    resized();
}

void SearchCols::PresetColumn::addPreset (const juce::ValueTree& item)
{
    const auto parent = item.getParent();
    const auto key = item.hasProperty (LibraryKeys::name) ? LibraryKeys::name : LibraryKeys::title;

    if (parent.isValid() && item.hasProperty (key))
    {
        const auto label = item[key].toString();
        const auto shown = std::any_of (rows.begin(), rows.end(), [&] (PresetItem* r) { return r->getNode()[key].toString() == label; });

        if (! shown)
            addAndMakeVisible (rows.insert (juce::jmin (parent.indexOf (item), rows.size()), new PresetItem (item)));
    }

    resized();
    repaint();
}

void SearchCols::PresetColumn::setFocusedItem (const juce::ValueTree& item)
{
    focusedItem = item;
    for (auto* row : rows)
        row->setFocused (row->getNode() == item);

    repaint();
}

void SearchCols::PresetColumn::clear()
{
    rows.clear();
    focusedItem = {};
    resized();
}

SearchCols::PresetColumn::PresetItem* SearchCols::PresetColumn::getRowFor (const juce::Component* c) const
{
    for (auto* row : rows)
        if (c == row || row->isParentOf (c))
            return row;

    return nullptr;
}

void SearchCols::PresetColumn::resized()
{
    const auto w = getWidth();
    for (int k = 0; k < rows.size(); ++k)
        rows[k]->setBounds (0, rowHeight * k, w, rowHeight);

    // One row height more than needed stays free at the bottom, so an empty list is still one row
    // high.
    setSize (w, rowHeight * (rows.size() + 1));
}
