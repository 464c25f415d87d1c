/*
 * Lists the library's "Downloads" samples in a table that can be filtered, sorted, played and
 * dragged from. It works on its own deep copy of that branch, so filtering and sorting remove and
 * reorder rows without touching the library. Each search starts from a fresh copy, and a change
 * message from the library takes a new copy and applies the last search again. Files dropped on
 * the view go to the library, not to the copy.
 */
#include "DownloadedItemsTable.h"

#include "library/LibraryManager.h"
#include "library/PreviewPlayer.h"
#include "presets/ValueTreeSorter.h"
#include "ui/style/StyleSheet.h"

namespace DownloadedItemsTableDetail
{
    // The position in the array gives the column id, counted from 1: "Tempo" is the fourth entry
    // and has id 4. "missing" is the text shown when an item lacks the property.
    struct Column { const char* title; const char* key; const char* missing; };
    const Column columns[] { { "Title", "title", "none" }, { "Artist", "artist", "unknown" }, { "Album", "album", "unknown" },
                             { "Tempo", "tempo", "unknown" }, { "Length", "duration", "unknown" } };
}

// The library is used at once and again in the destructor, so it must not be null and must outlive
// this view. The copy is taken before the table gets its model, so the first row count is already
// right.
DownloadedItemsTable::DownloadedItemsTable (LibraryManager* lib) : library (lib)
{
    library->addChangeListener (this);
    getDownloads();

    table.setModel (this);
    table.setOutlineThickness (1);
    // JUCE reserves column id 0 for "no column", so ids start at 1.
    int id = 1;
    for (const auto& c : DownloadedItemsTableDetail::columns)
        table.getHeader().addColumn (c.title, id++, 32, 30, 400, juce::TableHeaderComponent::defaultFlags);
    table.setColour (juce::ListBox::backgroundColourId, findColour (StyleSheet::backgroundColourId));
    table.setColour (juce::ListBox::outlineColourId, findColour (StyleSheet::backgroundColourId));
    table.setHeaderHeight (13);
    table.getHeader().setSortColumnId (1, true);
    table.getHeader().setStretchToFitActive (true);
    table.setMultipleSelectionEnabled (false);
    table.updateContent();
    addAndMakeVisible (table);

    searchBox = std::make_unique<SearchBox> ("search", "search");
    addAndMakeVisible (*searchBox);
    searchBox->setEditable (true, false, false);
    searchBox->addListener (this);

    rescanButton = std::make_unique<juce::TextButton> ("rescan");
    addAndMakeVisible (*rescanButton);
    rescanButton->addListener (this);

    setInterceptsMouseClicks (true, true);
    // Listens to nested children as well, so that drags beginning on the table's rows reach
    // mouseDrag.
    addMouseListener (this, true);
}

DownloadedItemsTable::~DownloadedItemsTable()
{
    removeMouseListener (this);
    searchBox->removeListener (this);
    library->removeChangeListener (this);
    table.setModel (nullptr);
}

void DownloadedItemsTable::getDownloads()
{
    // The library's lock is held while the branch is copied, so code that takes the same lock
    // cannot change it halfway. Without a "Downloads" branch the copy is an empty tree, giving a
    // table with no rows.
    const juce::ScopedLock sl (library->getLock());
    const auto source = library->getSamples().getChildWithName ("Downloads");
    downloads = source.isValid() ? source.createCopy() : juce::ValueTree ("Downloads");
}

// Starts from the full list, so shortening the text brings rows back. A row stays if any of the
// four properties contains the text, ignoring case; tempo is compared as text, so "12" finds both
// 120 and 128. An empty text keeps all rows.
void DownloadedItemsTable::searchFor (const juce::String& text)
{
    getDownloads();
    lastSearch = text;

    if (text.isNotEmpty())
        for (int i = downloads.getNumChildren(); --i >= 0;)
        {
            const auto row = downloads.getChild (i);
            bool keep = false;
            for (auto* key : { "title", "artist", "album", "tempo" })
                keep = keep || row[key].toString().containsIgnoreCase (text);
            if (! keep)
                downloads.removeChild (i, nullptr);
        }

    table.updateContent();
    table.repaint();
}

// An unknown row or column gives an empty text, so callers need no range check of their own.
juce::String DownloadedItemsTable::getCellTextValue (int row, int columnId) const
{
    const auto item = downloads.getChild (row);
    if (! item.isValid() || columnId < 1 || columnId > 5)
        return {};

    const auto& column = DownloadedItemsTableDetail::columns[columnId - 1];
    const auto text = item.getProperty (column.key, column.missing).toString();

    if (columnId != 5 || text == "unknown")
        return text;

    // The duration is in milliseconds: 185000 gives 3 minutes and 185 - 180 = 5 seconds, shown as
    // "3:05". There is no hours part, so 3725000 reads "62:05".
    const auto ms = text.getLargeIntValue();
    const auto minutes = ms / 60000;
    return juce::String (minutes) + ":" + juce::String (ms / 1000 - minutes * 60).paddedLeft ('0', 2);
}

void DownloadedItemsTable::resized()
{
    searchBox->setBounds (10, 10, 135, 17);
    rescanButton->setBounds (10, 110, 135, 20);
    table.setBounds (144, 2, getWidth() - 148, getHeight() - 2);
}

int DownloadedItemsTable::getNumRows()
{
    return downloads.getNumChildren();
}

void DownloadedItemsTable::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    const auto base = findColour (StyleSheet::panelColourId);
    g.fillAll (base.withBrightness (selected ? 0.3f : (row % 2 != 0 ? 0.15f : 0.1f)));
}

void DownloadedItemsTable::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    auto colour = findColour (StyleSheet::textColourId);
    if (! selected)
        colour = colour.withMultipliedBrightness (0.8f);

    // Reddish text marks an item with no path or whose local file is gone; a dimmed, shifted hue
    // marks one whose path is still a web address. The file is looked up on each paint, so a
    // deleted file shows at the next repaint.
    const auto path = downloads.getChild (row)["path"].toString();
    if (path.isEmpty() || path == "null" || (juce::File::isAbsolutePath (path) && ! juce::File (path).existsAsFile()))
        colour = juce::Colours::red.withSaturation (0.3f);
    else if (! juce::File::isAbsolutePath (path) && juce::URL::isProbablyAWebsiteURL (path))
        colour = colour.withMultipliedBrightness (0.6f).withRotatedHue (0.1f);

    g.setColour (colour);
    g.setFont (cellFont);
    g.drawText (getCellTextValue (row, columnId), 2, 0, width - 4, height, juce::Justification::centredLeft, true);
    g.setColour (findColour (StyleSheet::panelColourId));
    g.drawVerticalLine (width - 1, 0.0f, (float) height);
}

void DownloadedItemsTable::cellClicked (int row, int, const juce::MouseEvent&)
{
    sharedData->getPreviewPlayer().play (downloads.getChild (row).getProperty ("path", "unknown").toString());
}

void DownloadedItemsTable::sortOrderChanged (int columnId, bool)
{
    // Id 0 means that the header has no sort column, and the rows keep their order.
    if (columnId == 0)
        return;

    ValueTreeSorter sorter (table.getHeader().getColumnName (columnId).toLowerCase());
    downloads.sort (sorter, nullptr, false);
    table.updateContent();
    table.repaint();
}

int DownloadedItemsTable::getColumnAutoSizeWidth (int columnId)
{
    if (downloads.getNumChildren() == 0)
        return 40;

    // Measured with the font paintCell uses. The 32 plus 8 of padding gives at least 40, the same
    // width as an empty table; a text 100 wide gives 108.
    int widest = 32;
    for (int row = 0; row < downloads.getNumChildren(); ++row)
        widest = juce::jmax (widest, cellFont.getStringWidth (getCellTextValue (row, columnId)));
    return widest + 8;
}

// Uses the first selected row, or row 0 when the selection is empty.
juce::var DownloadedItemsTable::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    const auto row = rows.isEmpty() ? 0 : rows[0];
    return downloads.getChild (row).getProperty ("path", "unknown");
}

void DownloadedItemsTable::mouseDrag (const juce::MouseEvent& e)
{
    const auto path = downloads.getChild (table.getSelectedRow())["path"].toString();
    // Hands the file to the system as an external drag after more than 9 pixels of travel, and
    // only if it exists on disk; a row that is still a web address has no file to give. The true
    // argument allows the receiver to move the file.
    if (e.getDistanceFromDragStart() > 9 && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
        juce::DragAndDropContainer::performExternalDragDropOfFiles ({ path }, true, this);
    repaint();
}

void DownloadedItemsTable::filesDropped (const juce::StringArray& files, int, int)
{
    // Takes exactly one item: a folder is scanned, a file is added as a track, and a drop of
    // several is ignored.
    if (files.size() != 1)
        return;

    const juce::File f (files[0]);
    if (f.isDirectory())
        library->scanDirectory (f);
    else if (f.existsAsFile())
        library->addTrack (f, true);
}

void DownloadedItemsTable::labelTextChanged (juce::Label*)
{
    searchFor (searchBox->getText());
}

// The library has changed, so the copy is stale. searchFor takes a fresh copy itself; the call
// before it serves the case where no search is active.
void DownloadedItemsTable::changeListenerCallback (juce::ChangeBroadcaster*)
{
    getDownloads();
    if (lastSearch.isNotEmpty())
        searchFor (lastSearch);
    table.updateContent();
}

void DownloadedItemsTable::buttonClicked (juce::Button*)
{
    getDownloads();
    table.updateContent();
}
