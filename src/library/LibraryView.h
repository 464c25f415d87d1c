#pragma once

#include "framework/MySharedData.h"
#include "ui/style/ColorShiftingComponent.h"

#include <memory>

class CustomTreeComponent;
class InternalPlugin;
class LibraryManager;

/** A browsable tree of what the content library and one processor hold: the processor's
    presets filed under their packs, the library's samples and tracks grouped by artist, and
    the effects of the known plug-in list. Each visible row is a CustomTreeComponent.

    Everything shown is a copy: every build copies the processor's preset entries, the pack
    properties and the library's audio entries into a tree of the view's own. Items are
    inserted in natural, case-insensitive order of "name" ("Delay 9" before "Delay 10"); sub
    items are made when a branch is first opened. A search shows the matching branches only.
    A change broadcast of the library rebuilds a showing view, keeping what was open.

    A rebuild or a search brings the items in line with the new tree instead of replacing
    them: an item whose node has the same unique name stays, with its row, its openness and
    its place, and only items that are gone are deleted, while they are still in the tree. The
    view has one root item for its whole life. The rows draw their own open/close marks: the
    tree's own marks make it remember the row under the mouse and touch that row on the next
    mouse move, even after a rebuild or a scroll has deleted it.

    Message thread only; the library's lists are read under its lock. The view owns its tree
    and items, the tree the rows; the processor is held weakly (a view outliving it lists no
    presets). */
class LibraryView : public ColorShiftingComponent,
                    public juce::DragAndDropContainer,
                    private juce::ChangeListener,
                    public juce::KeyListener
{
public:
    explicit LibraryView (InternalPlugin* processor);
    ~LibraryView() override;

    /** One node of the view's tree. */
    class LibraryTreeItem : public juce::TreeViewItem
    {
    public:
        explicit LibraryTreeItem (juce::ValueTree node);

        juce::ValueTree getNode() const noexcept    { return node; }

        /** Shows another node (of the same unique name, after a rebuild); the item's row, when
            one is shown, follows it. */
        void setNode (juce::ValueTree newNode);

        /** Makes an item for each child of the node, in sorted place. */
        void addSubItemsForChildren();

        /** The node's type followed by its property values except "owned" and "download_link":
            what an item is known by across rebuilds and in a saved openness state. */
        static juce::String uniqueNameOf (const juce::ValueTree& node);

        bool mightContainSubItems() override;
        juce::String getUniqueName() const override;
        void itemOpennessChanged (bool isNowOpen) override;
        int getItemWidth() const override           { return -1; }
        std::unique_ptr<juce::Component> createItemComponent() override;
        void paintItem (juce::Graphics&, int, int) override {}
        juce::var getDragSourceDescription() override;
        bool isInterestedInFileDrag (const juce::StringArray&) override     { return false; }
        void filesDropped (const juce::StringArray&, int) override          {}
        bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override { return false; }

    private:
        juce::ValueTree node;
        juce::Component::SafePointer<CustomTreeComponent> row;
    };

    /** Natural, case-insensitive order of one attribute. */
    struct TreeViewSorter
    {
        juce::String attribute { "name" };
        bool ascending = true;
        int compareElements (juce::TreeViewItem* first, juce::TreeViewItem* second) const;
    };

    /** Inserts an item among its parent's sub items in sorted place. */
    static void addSorted (juce::TreeViewItem& parent, LibraryTreeItem* item);

    /** Builds the full tree afresh and shows it (also in place of a search result). */
    void buildTreeView();
    void refreshView();

    /** Shows the branches that match the text, every top-level one open; an empty text shows
        the full tree again, opened as it was before the search. */
    void searchFor (const juce::String& text);

    juce::TreeView& getTree() noexcept                       { return tree; }
    InternalPlugin* getProcessor() const;
    juce::TreeViewItem* getRootItem() const noexcept         { return tree.getRootItem(); }

    /** The node a branch of a search result is built from, for tests and rows. */
    static void recursiveSearch (const juce::ValueTree& node, const juce::String& text, juce::ValueTree& out);

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override    { return false; }
    using juce::Component::keyPressed;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::ValueTree buildLibraryTree();

    /** Shows a tree: brings the root's items in line with its children. */
    void show (const juce::ValueTree& shown);

    /** Brings an item's node and sub items in line with a fresh node: sub items whose unique
        name the fresh node still has a child of stay (and follow that child), the others are
        deleted, new children get new items. Sub items not made yet are left to the opening. */
    static void syncItem (LibraryTreeItem& item, const juce::ValueTree& fresh);

    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::TreeView tree;
    std::unique_ptr<LibraryTreeItem> root;
    juce::ValueTree libraryTree;                    // the full tree of the last build
    juce::Array<juce::ValueTree> categoriesShown;   // its categories in the order shown
    std::unique_ptr<juce::XmlElement> opennessBeforeSearch;
    LibraryManager* library;
    juce::WeakReference<InternalPlugin> processor;
    bool building = false, searching = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryView)
};
