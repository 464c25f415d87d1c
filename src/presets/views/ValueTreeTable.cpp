/*
 * Shows the children of a results tree as table rows. A row number is simply a child index, so
 * sorting, focusing and dragging all work on the tree itself and no second list is kept. Changes
 * to the tree come back through its listener callbacks, which redraw the table under the message
 * manager lock. A click copies the row into the focused tree, and a double click also tells the
 * change listeners. Clip purchases go out through the client, whose change messages lead to the
 * replies being read and the bought rows marked as owned. Scrolling to the very end asks the
 * search client for the next page.
 */
#include "ValueTreeTable.h"

#include "presets/BrowserShared.h"
#include "CellComponent.h"

#include "framework/VarInt.h"
#include "library/LibraryKeys.h"
#include "library/LibraryManager.h"
#include "library/PreviewPlayer.h"
#include "online/NewReplies.h"
#include "ui/style/StyleSheet.h"

namespace
{
    constexpr int columnFlags = juce::TableHeaderComponent::defaultFlags;

    int textWidth (const juce::String& text)
    {
        return juce::Font().getStringWidth (text);
    }

    /** A key as a column name: cut before its first "_". */
    juce::String columnNameOf (const juce::String& key)
    {
        // "preview_url" becomes "preview"; a key without "_" is kept whole.
        return key.upToFirstOccurrenceOf ("_", false, false);
    }

    // Splits the two ways of dragging a row: a web link travels as the drag description inside the
    // application, while an absolute path goes out as a file drag from mouseDrag.
    bool isWebAddress (const juce::String& link)
    {
        return juce::URL::isProbablyAWebsiteURL (link) || link.startsWithIgnoreCase ("http://") || link.startsWithIgnoreCase ("https://");
    }
}

ValueTreeTable::ValueTreeTable (juce::ValueTree tree, API_Adaptor& search) : results (std::move (tree)), searchClient (search)
{
    setRepaintsOnMouseActivity (true);
    table.setRowSelectedOnMouseDown (true);
    table.setMultipleSelectionEnabled (false);
    table.setModel (this);

    auto& header = table.getHeader();
    if (results.getNumChildren() > 0)
    {
        // The first row stands for all: its properties become the columns. Ids are the property
        // index plus one, because a header column id may not be 0.
        const auto first = results.getChild (0);
        for (int i = 0; i < first.getNumProperties(); ++i)
            header.addColumn (first.getPropertyName (i).toString(), i + 1, 150, 150, 300, columnFlags);
    }
    table.setHeaderHeight (headerHeight);

    table.setOutlineThickness (2);
    table.setColour (juce::ListBox::outlineColourId, findColour (StyleSheet::panelColourId)
                                                         .interpolatedWith (findColour (StyleSheet::raisedPanelColourId), 0.5f));
    table.setOpaque (false);
    addAndMakeVisible (table);

    // This key holds until the header reports its sort column; sortOrderChanged then replaces it
    // with that column's name.
    sorter.setKey ("title");
    if (header.getNumColumns (false) > 0)
        header.setSortColumnId (1, true);

    table.updateContent();
    // Listening to nested children too lets mouseWheelMove and mouseDrag see events that land on
    // the table's rows and cells.
    addMouseListener (this, true);
    focusedItem.addListener (this);
    results.addListener (this);
    client.addChangeListener (this);
    sharedData->getPreviewPlayer().addChangeListener (this);
}

ValueTreeTable::~ValueTreeTable()
{
    sharedData->getPreviewPlayer().removeChangeListener (this);
    client.removeChangeListener (this);
    focusedItem.removeListener (this);
    results.removeListener (this);
    // The table is a member and outlives this body, so it must not call a model that is being
    // destroyed.
    table.setModel (nullptr);
}

//==============================================================================
void ValueTreeTable::makeColumnInvisible (const juce::String& key)
{
    // Hidden keys are skipped by refreshColumnNames only; naming a key in setColumnNames takes it
    // off the list again.
    hiddenColumns.addIfNotAlreadyThere (key);
}

void ValueTreeTable::setColumnNames (const juce::StringArray& keys)
{
    auto& header = table.getHeader();
    header.removeAllColumns();

    for (int i = 0; i < keys.size(); ++i)
    {
        const auto& key = keys[i];
        hiddenColumns.removeString (key);

        int base = textWidth (key) + 8;
        const auto lower = key.toLowerCase();
        if (lower == "name")            base = 85;
        else if (lower == "title")      base = 100;
        else if (lower == "group")      base = 40;
        else if (lower == "price")      base = 50;
        else if (lower == "artist" || lower == "producer") base = 200;
        else if (lower == "user")       base = 100;

        // The width is the larger of the base and one and a half times the key's text, plus 10;
        // only the base is capped at 200. An unlisted key 100 pixels wide has base 108 and w 150,
        // so it gets 160.
        const auto w = (int) (1.5f * (float) textWidth (key));
        const auto width = (base < w ? w : juce::jmin (base, 200)) + 10;
        header.addColumn (columnNameOf (key), i + 1, width, width, 250, columnFlags);
    }

    // Preferred widths of the first three columns. The header keeps them within each column's
    // minimum and maximum set above, so a column with a larger minimum stays at that minimum.
    const int fixed[] = { 120, 65, 70 };
    for (int id = 1; id <= 3 && id <= header.getNumColumns (false); ++id)
    {
        header.setColumnWidth (id, fixed[id - 1]);
    }

    header.resizeAllColumnsToFit (table.getWidth());
}

// Builds the header from one node, for a table that was still without columns when its first row
// arrived. Properties are walked backwards and each column is appended, so the last property
// stands leftmost, while the ids still follow the property index.
void ValueTreeTable::refreshColumnNames (const juce::ValueTree& node)
{
    auto& header = table.getHeader();

    for (int i = node.getNumProperties(); --i >= 0;)
    {
        const auto key = node.getPropertyName (i).toString();
        if (hiddenColumns.contains (key))
            continue;

        const auto lower = key.toLowerCase();
        const auto named = lower == "name" || lower == "title" || lower == "artist" || lower == "producer" || lower == "user";
        const auto base = named ? 108 : textWidth (node[node.getPropertyName (i)].toString()) + 8;
        const auto w = (int) (1.5f * (float) textWidth (key));
        const auto width = base < w ? w : juce::jmin (base, 200);

        header.addColumn (columnNameOf (key), i + 1, width, width, 250, columnFlags);
    }
}

void ValueTreeTable::refreshUI()
{
    table.updateContent();
    table.repaint();
}

void ValueTreeTable::sortContents()
{
    if (results.getNumChildren() > 1)
    {
        // Reorders the shared tree itself, so every holder of it sees the new order. Rows with
        // equal keys may change places, since their order is not retained.
        results.sort (sorter, nullptr, false);
        refreshUI();
    }
}

bool ValueTreeTable::getMoreResults()
{
    auto* bar = table.getVerticalScrollBar().isVisible() ? &table.getVerticalScrollBar() : nullptr;
    const auto position = bar != nullptr ? table.getVerticalPosition() : 0.0;

    // The position runs from 0 to 1, so only the very bottom counts, and a table without a visible
    // scroll bar never asks. The busy check keeps one scroll gesture from requesting several
    // pages.
    if (position < 1.0 || searchClient.isBusy())
        return false;

    searchClient.nextPageOfSearchResults();
    // Moves off the end, so the next wheel or drag event does not ask again until the bottom is
    // reached once more.
    table.setVerticalPosition (0.95);
    return true;
}

void ValueTreeTable::setFocusedItem (const juce::ValueTree& node, bool notify)
{
    focusedItem.removeAllChildren (nullptr);
    // A tree node has one parent only: appending the row itself would take it out of the results,
    // hence the copy. An invalid node leaves the focused tree empty and the table without a
    // selection.
    if (node.isValid())
        focusedItem.appendChild (node.createCopy(), nullptr);

    const auto row = results.indexOf (node);
    if (row >= 0)
        table.selectRow (row);
    else
        table.deselectAllRows();

    if (notify)
        sendChangeMessage();

    refreshUI();
}

void ValueTreeTable::setSelectedRow (int row)
{
    setFocusedItem (results.getChild (row), true);
}

void ValueTreeTable::purchase_clip (int id)
{
    if (isClipOwned (id) || clipPurchasesUnderWay.contains (id))
        return;

    // The id is noted only when the client took the request, and removed when a reply for it is
    // read, so a second click in between buys nothing twice.
    if (client.purchaseAudioClip (id))
        clipPurchasesUnderWay.add (id);
}

bool ValueTreeTable::isClipOwned (int id) const
{
    for (const auto& row : results)
        if (VarInt::property (row, LibraryKeys::id, -1) == id && (bool) row[LibraryKeys::owned])
            return true;

    return false;
}

void ValueTreeTable::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &client)
        readPurchaseReplies();
    else
        table.repaint();   // a preview has started: its row shows the stop mark
}

void ValueTreeTable::readPurchaseReplies()
{
    for (const auto& reply : NewReplies::to (client, "clip/purchase/", lastPurchaseReply))
    {
        // The clip is the one asked for: an "Already Owned" answer does not name it.
        const auto field = reply.url.getParameterNames().indexOf ("clip_id");
        const auto id = field >= 0 ? VarInt::read (reply.url.getParameterValues()[field], -1) : -1;
        // Done before the outcome is judged, so a failed purchase can be tried again.
        clipPurchasesUnderWay.removeAllInstancesOf (id);

        // A reply carrying "balance" counts as bought, and so does the error "Already Owned"; any
        // other error leaves the rows as they are.
        const auto owned = ! reply.failed()
                        && (reply.tree.hasProperty ("balance") || reply.tree["error_message"].toString() == "Already Owned");
        // Rows without an id read as -1, the same value as a reply without "clip_id"; without this
        // check they would match each other.
        if (! owned || id < 1)
            continue;

        // Several rows may carry the same id, so the loop does not stop at the first. Setting the
        // property redraws the table through valueTreePropertyChanged.
        for (auto row : results)
            if (VarInt::property (row, LibraryKeys::id, -1) == id)
                row.setProperty (LibraryKeys::owned, true, nullptr);
    }
}

bool ValueTreeTable::purchase_VQ_preset (int id)
{
    return client.purchase_preset (id);
}

//==============================================================================
int ValueTreeTable::getNumRows()
{
    return results.getNumChildren();
}

void ValueTreeTable::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    auto colour = findColour (StyleSheet::panelColourId);
    if (selected)
        colour = colour.interpolatedWith (findColour (StyleSheet::accentColourId), 0.5f);
    else if (row % 2 == 0)
        colour = colour.contrasting (0.1f);

    g.fillAll (colour);
}

void ValueTreeTable::sortOrderChanged (int columnId, bool)
{
    // Column id 0 means that the header has no sort column.
    if (columnId == 0)
        return;

    sorter.setKey (table.getHeader().getColumnName (columnId).toLowerCase());
    sortContents();
}

int ValueTreeTable::getColumnAutoSizeWidth (int columnId)
{
    const auto name = table.getHeader().getColumnName (columnId);
    if (name.containsIgnoreCase ("artist"))
        return 100;
    if (name.containsIgnoreCase ("title"))
        return 130;

    // Any other column fits its widest text, header included.
    int widest = textWidth (name);
    for (const auto& row : results)
        widest = juce::jmax (widest, textWidth (CellComponent::getCellTextValue (row, name)));

    // Adds 8 pixels of room, then limits: a widest text of 100 gives 108, one of 400 gives 250.
    return juce::jlimit (20, 250, widest + 8);
}

// The table hands over ownership of the existing component: it must be returned for reuse or
// deleted here. A cell is reused only under the same column name, and then just receives the new
// node.
juce::Component* ValueTreeTable::refreshComponentForCell (int row, int columnId, bool, juce::Component* existing)
{
    const auto node = results.getChild (row);
    const auto name = table.getHeader().getColumnName (columnId);

    if (auto* cell = dynamic_cast<CellComponent*> (existing); cell != nullptr && cell->getColumn() == name)
    {
        cell->refreshNode (node);
        return cell;
    }

    delete existing;
    return node.isValid() ? new CellComponent (this, node, name) : nullptr;
}

void ValueTreeTable::cellClicked (int, int, const juce::MouseEvent&)
{
    // The row was already selected on mouse down, so the selection names the clicked row.
    setFocusedItem (results.getChild (table.getSelectedRow()), false);
}

void ValueTreeTable::cellDoubleClicked (int, int, const juce::MouseEvent&)
{
    setFocusedItem (results.getChild (table.getSelectedRow()), true);
}

juce::var ValueTreeTable::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    // An empty value keeps the table from starting a drag.
    if (rows.isEmpty())
        return {};

    const auto link = BrowserShared::getDragLink (results.getChild (rows[0]));
    return isWebAddress (link) ? juce::var (link) : juce::var();
}

//==============================================================================
void ValueTreeTable::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    getMoreResults();
}

void ValueTreeTable::mouseDrag (const juce::MouseEvent& e)
{
    if (getMoreResults())
        return;

    if (isDragAndDropActive() || e.getDistanceFromDragStart() < 10)
        return;

    // The start point is converted to this component's coordinates, as the event may come from a
    // nested child. Drags beginning on a visible scroll bar or on the header are left to those.
    const auto start = e.getEventRelativeTo (this).getMouseDownPosition();
    const auto thickness = table.getLookAndFeel().getDefaultScrollbarWidth();
    if ((table.getHorizontalScrollBar().isVisible() && start.y >= getHeight() - thickness)
        || (table.getVerticalScrollBar().isVisible() && start.x >= getWidth() - thickness)
        || start.y < headerHeight)
        return;

    const auto link = BrowserShared::getDragLink (results.getChild (table.getSelectedRow()));
    // The false flag lets the receiving program copy the file but not move it.
    if (! isWebAddress (link) && juce::File::isAbsolutePath (link))
        performExternalDragDropOfFiles ({ link }, false);
}

void ValueTreeTable::resized()
{
    table.setBounds (getLocalBounds());
    repaint();
}

//==============================================================================
void ValueTreeTable::updateLocked (const std::function<void()>& update)
{
    // On the message thread the lock is gained at once. A background juce::Thread waits for it,
    // and gives up when asked to exit; the update is then dropped.
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());
    if (! lock.lockWasGained())
        return;

    update();
}

void ValueTreeTable::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // The focused tree is listened to as well, and rows may have children of their own; neither
    // adds a table row.
    if (parent != results)
        return;

    updateLocked ([this, child]
    {
        if (table.getHeader().getNumColumns (false) == 0)
            refreshColumnNames (child);

        table.updateContent();
        table.repaint();
        resized();
    });
}

void ValueTreeTable::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    updateLocked ([this] { refreshUI(); });
}

void ValueTreeTable::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    updateLocked ([this] { refreshUI(); });
}

void ValueTreeTable::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    updateLocked ([this] { refreshUI(); });
}
