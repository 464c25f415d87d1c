#pragma once

#include "framework/MySharedData.h"
#include "ui/style/ColorShiftingComponent.h"

#include <memory>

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

    Message thread only; the library's lists are read under its lock. The view owns its tree,
    items and rows; the processor is held weakly (a view outliving it lists no presets). */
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

    void buildTreeView();
    void refreshView();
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

    juce::SharedResourcePointer<MySharedData> sharedData;
    std::unique_ptr<LibraryTreeItem> libraryRoot, searchRoot;
    juce::TreeView tree;
    std::unique_ptr<juce::XmlElement> savedOpenness;
    LibraryManager* library;
    juce::WeakReference<InternalPlugin> processor;
    bool building = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryView)
};
