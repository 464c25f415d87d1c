/*
 * Shows the library's presets, samples, tracks and effects as a tree and filters it by text.
 * buildLibraryTree copies the entries into a ValueTree of the view's own, holding the library's
 * lock while it does, so later work on that tree needs no lock. syncItem then lays the tree over
 * the items already on show, so that rows which survive keep their open state. A search runs over
 * the categories recorded at the last build and shows its result through the same syncItem. A
 * change message from the library rebuilds the tree while the view is showing.
 */
#include "LibraryView.h"

#include "CustomTreeComponent.h"
#include "LibraryManager.h"
#include "framework/InternalPlugin.h"
#include "ui/style/StyleSheet.h"

#include <deque>
#include <map>

namespace LibraryViewDetail
{
    const LibraryView::TreeViewSorter& sorter()
    {
        static const LibraryView::TreeViewSorter s;
        return s;
    }

    // Looks through the node's own properties, ignoring case, and stops at the first hit, so a
    // node is copied out at most once however many of its values match.
    bool matches (const juce::ValueTree& node, const juce::String& text, juce::ValueTree& out)
    {
        for (int i = 0; i < node.getNumProperties(); ++i)
        {
            if (node[node.getPropertyName (i)].toString().containsIgnoreCase (text))
            {
                out.appendChild (node.createCopy(), nullptr);
                return true;
            }
        }
        return false;
    }

    /** Files an entry's copy under the artist group of a category, making the group first.
        Entries without an artist share one group. */
    void fileByArtist (juce::ValueTree& category, const juce::ValueTree& entry)
    {
        // The comparison is exact, so "Abba" and "ABBA" make two groups.
        const auto artist = entry["artist"].toString();
        juce::ValueTree group;
        for (auto child : category)
            if (child["artist"].toString() == artist)
                group = child;

        if (! group.isValid())
        {
            group = juce::ValueTree ("Artist");
            group.setProperty ("artist", artist, nullptr);
            category.appendChild (group, nullptr);
        }
        // A node can have only one parent, so the library's entry cannot be hung in here itself; a
        // copy leaves it where it is.
        group.appendChild (entry.createCopy(), nullptr);
    }
}

//==============================================================================
int LibraryView::TreeViewSorter::compareElements (juce::TreeViewItem* first, juce::TreeViewItem* second) const
{
    const auto* a = dynamic_cast<LibraryTreeItem*> (first);
    const auto* b = dynamic_cast<LibraryTreeItem*> (second);
    if (a == nullptr || b == nullptr)
        return 0;

    // The natural order compares runs of digits as numbers, so "Vol 2" comes before "Vol 10", and
    // case is ignored. Two items without the attribute both read as empty text and compare equal.
    const auto result = a->getNode()[juce::Identifier (attribute)].toString()
                          .compareNatural (b->getNode()[juce::Identifier (attribute)].toString(), false);
    return (ascending || result == 0) ? result : -result;
}

// Finds the place by halving, which needs the parent's items to be in order already. Adding D to
// A, C, E: the middle C moves lower to 1, the middle E moves upper to 2, then C is the middle
// again and D goes in at 2, before E. The parent takes ownership of the item.
void LibraryView::addSorted (juce::TreeViewItem& parent, LibraryTreeItem* item)
{
    const auto& s = LibraryViewDetail::sorter();
    int lower = 0, upper = parent.getNumSubItems();

    while (lower < upper)
    {
        if (s.compareElements (item, parent.getSubItem (lower)) == 0)
        {
            lower += 1;
            break;
        }

        const auto middle = (lower + upper) / 2;
        if (middle == lower)
        {
            if (s.compareElements (item, parent.getSubItem (middle)) >= 0)
                lower += 1;
            break;
        }

        if (s.compareElements (item, parent.getSubItem (middle)) >= 0)
            lower = middle;
        else
            upper = middle;
    }

    parent.addSubItem (item, lower);
}

//==============================================================================
LibraryView::LibraryTreeItem::LibraryTreeItem (juce::ValueTree n) : node (std::move (n))
{
}

// ValueTree equality means the same underlying node, so a fresh copy with equal contents still
// goes through. The row may be gone already, as the TreeView deletes rows it no longer shows,
// hence the check.
void LibraryView::LibraryTreeItem::setNode (juce::ValueTree newNode)
{
    if (newNode == node)
        return;

    node = std::move (newNode);
    if (auto* shown = row.getComponent())
        shown->setNode (node);
}

// A preset is a leaf even when its node has children, such as an "asset".
bool LibraryView::LibraryTreeItem::mightContainSubItems()
{
    if (node.getType().toString().equalsIgnoreCase ("preset"))
        return false;
    return node.getNumChildren() > 0;
}

// Joins the type and the property values into the name that syncItem matches items by and the
// TreeView saves openness under. Ownership and the download link are left out, so a clip that
// becomes owned keeps its row instead of being removed and added anew.
juce::String LibraryView::LibraryTreeItem::uniqueNameOf (const juce::ValueTree& node)
{
    auto name = node.getType().toString();
    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        const auto key = node.getPropertyName (i);
        if (key != juce::Identifier ("owned") && key != juce::Identifier ("download_link"))
            name << node[key].toString();
    }
    return name;
}

juce::String LibraryView::LibraryTreeItem::getUniqueName() const
{
    return uniqueNameOf (node);
}

// Branches are filled when first opened, which keeps a large library cheap to show. Once filled, a
// branch keeps its items when closed, and syncItem updates them.
void LibraryView::LibraryTreeItem::itemOpennessChanged (bool isNowOpen)
{
    if (isNowOpen && getNumSubItems() == 0)
        addSubItemsForChildren();
}

void LibraryView::LibraryTreeItem::addSubItemsForChildren()
{
    if (node.getType().toString().equalsIgnoreCase ("preset"))
        return;

    for (auto child : node)
        addSorted (*this, new LibraryTreeItem (child));
}

std::unique_ptr<juce::Component> LibraryView::LibraryTreeItem::createItemComponent()
{
    auto shown = std::make_unique<CustomTreeComponent> (node, this);
    // The TreeView owns the component; the item only remembers it so that setNode can pass on a
    // new node.
    row = shown.get();
    return shown;
}

// The most specific description wins: the path for an entry with a file, the identifier string for
// a plug-in, and otherwise just the node's type.
juce::var LibraryView::LibraryTreeItem::getDragSourceDescription()
{
    if (node.hasProperty ("path"))
        return node["path"].toString();
    if (node.hasProperty ("identString"))
        return node["identString"].toString();
    return node.getType().toString();
}

//==============================================================================
LibraryView::LibraryView (InternalPlugin* p)
    : library (&sharedData->getLibrary()), processor (p)
{
    addAndMakeVisible (tree);
    tree.setIndentSize (CustomTreeComponent::disclosureWidth);
    tree.setOpenCloseButtonsVisible (false);

    root = std::make_unique<LibraryTreeItem> (juce::ValueTree ("library"));
    tree.setRootItem (root.get());
    // A TreeView holds its root open while the root is hidden, so the first syncItem finds an
    // open, empty root and fills it.
    tree.setRootItemVisible (false);
    tree.setMultiSelectEnabled (false);

    setOpaque (true);
    setName ("Lib Tree View");
    library->addChangeListener (this);
    buildTreeView();
}

LibraryView::~LibraryView()
{
    // Comes first, so that no change message reaches the view while its items are being taken
    // down.
    library->removeChangeListener (this);

    // Deleted while still in the tree, so that the tree lets go of their rows first.
    root->clearSubItems();
    tree.setRootItem (nullptr);
    root.reset();
}

InternalPlugin* LibraryView::getProcessor() const
{
    return processor.get();
}

juce::ValueTree LibraryView::buildLibraryTree()
{
    juce::ValueTree built ("library");

    // Without a processor the tree has no "Presets" category; the others are built all the same.
    if (auto* p = processor.get())
    {
        juce::ValueTree presets ("Presets");
        for (auto pack : p->getPackTree (true))
        {
            juce::ValueTree node ("pack");
            // Only the properties are taken, not the children: the presets below each pack come
            // from the entries filed further down.
            node.copyPropertiesFrom (pack, nullptr);
            presets.appendChild (node, nullptr);
        }
        presets.appendChild (juce::ValueTree ("No Pack"), nullptr);

        const auto entries = p->getPresetsTree();
        const juce::ScopedLock sl (library->getLock());
        for (auto entry : entries)
        {
            auto pack = entry.hasProperty ("pack") ? presets.getChildWithProperty ("name", entry["pack"]) : juce::ValueTree();
            // A preset without a pack, or naming one that is not in the tree, goes to "No Pack",
            // so no entry is lost from view.
            if (! pack.isValid() || pack.getType() != juce::Identifier ("pack"))
                pack = presets.getChildWithName ("No Pack");
            pack.appendChild (entry.createCopy(), nullptr);
        }

        built.appendChild (presets, nullptr);
    }

    {
        juce::ValueTree samples ("Samples"), tracks ("Tracks");
        const juce::ScopedLock sl (library->getLock());
        for (auto entry : library->getSamples())
            LibraryViewDetail::fileByArtist (samples, entry);
        for (auto entry : library->getTracks())
            LibraryViewDetail::fileByArtist (tracks, entry);

        built.appendChild (samples, nullptr);
        built.appendChild (tracks, nullptr);
    }

    juce::ValueTree instruments ("Instruments"), effects ("Effects");
    for (const auto& type : sharedData->knownPluginList.getTypes())
    {
        if (type.isInstrument)
            continue;
        juce::ValueTree effect ("effect");
        effect.setProperty ("name", type.name, nullptr);
        // This is what getDragSourceDescription hands over when an effect is dragged.
        effect.setProperty ("identString", type.createIdentifierString(), nullptr);
        effects.addChild (effect, 0, nullptr);
    }
    if (instruments.getNumChildren() > 0)
        built.appendChild (instruments, nullptr);
    if (effects.getNumChildren() > 0)
        built.appendChild (effects, nullptr);

    return built;
}

void LibraryView::buildTreeView()
{
    // A call that arrives while a build is under way is dropped, so the items are not rearranged
    // in the middle of a sync.
    if (building)
        return;
    const juce::ScopedValueSetter<bool> busy (building, true);

    libraryTree = buildLibraryTree();
    show (libraryTree);

    // Recorded apart from the items because a search puts its results into the items' nodes. The
    // next search must still run over the full categories, not over what the last one left.
    categoriesShown.clear();
    for (int i = 0; i < root->getNumSubItems(); ++i)
        if (auto* category = dynamic_cast<LibraryTreeItem*> (root->getSubItem (i)))
            categoriesShown.add (category->getNode());

    // A rebuild ends a running search: the whole tree is back, with the branches that were open
    // before the search began.
    if (std::exchange (searching, false) && opennessBeforeSearch != nullptr)
        tree.restoreOpennessState (*opennessBeforeSearch, true);

    resized();
}

void LibraryView::refreshView()
{
    buildTreeView();
}

void LibraryView::show (const juce::ValueTree& shown)
{
    syncItem (*root, shown);
}

// Updates the items below one item to match a fresh node: items whose unique name is still there
// are kept and synced in turn, the others are removed, and new children are added in sorted order.
// A closed branch without items is left alone, since opening it will fill it from the new node.
void LibraryView::syncItem (LibraryTreeItem& item, const juce::ValueTree& fresh)
{
    item.setNode (fresh);

    if (item.getNumSubItems() == 0)
    {
        // A branch that was open while it had nothing to show shows what it has now.
        if (item.isOpen())
            item.addSubItemsForChildren();
        return;
    }

    // Each name holds a queue of positions, because equal entries share a name. With two such
    // items shown and three in the fresh tree, the items take the first two positions and the
    // third is added as new.
    std::map<juce::String, std::deque<int>> freshByName;
    for (int i = 0; i < fresh.getNumChildren(); ++i)
        freshByName[LibraryTreeItem::uniqueNameOf (fresh.getChild (i))].push_back (i);

    std::vector<bool> kept ((size_t) fresh.getNumChildren(), false);

    for (int i = 0; i < item.getNumSubItems();)
    {
        auto* sub = static_cast<LibraryTreeItem*> (item.getSubItem (i));
        auto match = freshByName.find (sub->getUniqueName());

        if (match == freshByName.end() || match->second.empty())
        {
            // The index stays put after a removal, because the next item has moved into this
            // place.
            item.removeSubItem (i, true);
            continue;
        }

        const auto index = match->second.front();
        match->second.pop_front();
        kept[(size_t) index] = true;
        syncItem (*sub, fresh.getChild (index));
        ++i;
    }

    for (int i = 0; i < fresh.getNumChildren(); ++i)
        if (! kept[(size_t) i])
            addSorted (item, new LibraryTreeItem (fresh.getChild (i)));
}

// Keeps a branch with only its matching descendants; if none match but the branch itself does, it
// is copied with everything below it. Searching "box" in a branch "Box" holding "Boxer" and "Kick"
// gives "Box" with "Boxer" alone, while holding "Kick" and "Snare" it gives "Box" with both.
void LibraryView::recursiveSearch (const juce::ValueTree& node, const juce::String& text, juce::ValueTree& out)
{
    if (node.getNumChildren() == 0)
    {
        LibraryViewDetail::matches (node, text, out);
        return;
    }

    juce::ValueTree collected (node.getType());
    for (auto child : node)
        recursiveSearch (child, text, collected);

    if (collected.getNumChildren() > 0)
    {
        // With the same type and properties the filtered branch has the same unique name as the
        // full one, so syncItem keeps its item through the search.
        collected.copyPropertiesFrom (node, nullptr);
        out.appendChild (collected, nullptr);
    }
    else
    {
        LibraryViewDetail::matches (node, text, out);
    }
}

void LibraryView::searchFor (const juce::String& text)
{
    if (text.isEmpty())
    {
        // Clearing the text when no search is running has nothing to undo.
        if (! std::exchange (searching, false))
            return;

        show (libraryTree);
        if (opennessBeforeSearch != nullptr)
            tree.restoreOpennessState (*opennessBeforeSearch, true);
        return;
    }

    // Saved only when a search begins. Going from "b" to "ba" must not overwrite it with the
    // openness of the search results.
    if (! std::exchange (searching, true))
        opennessBeforeSearch = tree.getOpennessState (true);

    juce::ValueTree found ("search");
    for (const auto& category : categoriesShown)
    {
        juce::ValueTree result (category.getType());
        recursiveSearch (category, text, result);

        // recursiveSearch adds at most one child, the category itself, so looking at the first is
        // enough. It has to leave the temporary parent before it can join the results.
        if (auto match = result.getChild (0); match.isValid())
        {
            result.removeChild (match, nullptr);
            found.appendChild (match, nullptr);
        }
    }

    show (found);
    // Opens the top level only, so the matching categories show what they hold; branches further
    // down keep the state they had.
    for (int i = 0; i < root->getNumSubItems(); ++i)
        root->getSubItem (i)->setOpen (true);
}

void LibraryView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A change that arrives while the view is hidden leaves the tree as it was until the next
    // rebuild.
    if (isShowing())
        refreshView();
}

void LibraryView::resized()
{
    tree.setBounds (getLocalBounds().reduced (4));
}

void LibraryView::paint (juce::Graphics& g)
{
    refreshColors();
    // The whole area has to be filled, because the constructor declared the view opaque and
    // nothing behind it is painted.
    g.fillAll (findColour (StyleSheet::backgroundColourId));
}
