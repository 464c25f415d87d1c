#pragma once

#include "presets/ValueTreeSorter.h"

#include "framework/MySharedData.h"
#include "online/API_Adaptor.h"
#include "ui/style/ColorShiftingComponent.h"

/** A table over a results tree: one row per child node, one column per property key, sortable
    by any column. Each cell is a CellComponent. Scrolling past the last row asks the owner's
    search client for the next page of its current search. The row the user chose
    last is kept as a deep copy in a small tree of its own (getFocusedItem), and a double click
    announces it with a change message.

    The rows are the owner's nodes (the table holds a handle on the owner's tree). Tree
    callbacks may come from any thread: the table updates only under the message manager's
    lock and gives up when the calling thread is asked to stop meanwhile. Everything else runs
    on the message thread. The table owns its list, its own service client (for purchases)
    and the focused item tree; the search client is the owner's and outlives the table. */
class ValueTreeTable : public ColorShiftingComponent,
                       public juce::TableListBoxModel,
                       public juce::DragAndDropTarget,
                       public juce::FileDragAndDropTarget,
                       public juce::DragAndDropContainer,
                       private juce::ValueTree::Listener,
                       private juce::ChangeListener,
                       public juce::ChangeBroadcaster
{
public:
    ValueTreeTable (juce::ValueTree results, API_Adaptor& searchClient);
    ~ValueTreeTable() override;

    void makeColumnInvisible (const juce::String& key);

    /** Rebuilds the header from these keys, each shown even if it was made invisible. */
    void setColumnNames (const juce::StringArray& keys);

    /** Appends a column per key of the node that is not hidden, in reverse key order. */
    void refreshColumnNames (const juce::ValueTree& node);

    void refreshUI();
    void sortContents();

    /** At the list's bottom, with the search client idle: asks for the next page and moves the
        list back to 95 %. True when a page was asked for. */
    bool getMoreResults();

    void setFocusedItem (const juce::ValueTree& node, bool notify);
    void setSelectedRow (int row);
    juce::ValueTree getFocusedItem() const noexcept   { return focusedItem; }
    juce::ValueTree getResults() const noexcept       { return results; }
    juce::TableListBox& getTable() noexcept           { return table; }
    ValueTreeSorter& getSorter() noexcept             { return sorter; }
    const juce::StringArray& getHiddenColumns() const noexcept { return hiddenColumns; }

    /** Queues the clip's purchase unless a row shows it owned or its purchase is under way. */
    void purchase_clip (int id);
    bool purchase_VQ_preset (int id);

    /** Whether a cell's drag may start (none while the table's own drag runs). */
    bool canCellDrag() const { return ! isDragAndDropActive(); }

    //==========================================================================
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    void sortOrderChanged (int columnId, bool forwards) override;
    int getColumnAutoSizeWidth (int columnId) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

    bool isInterestedInDragSource (const SourceDetails&) override       { return true; }
    void itemDropped (const SourceDetails&) override                    {}
    bool shouldDrawDragImageWhenOver() override                         { return true; }
    bool isInterestedInFileDrag (const juce::StringArray&) override     { return true; }
    void filesDropped (const juce::StringArray&, int, int) override     {}

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void resized() override;

    static constexpr int headerHeight = 20;

private:
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}

    /** Runs the update under the message manager's lock; skipped when it cannot be had. */
    void updateLocked (const std::function<void()>& update);

    /** From the table's client: its answers. From the preview player: a preview started. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Marks the rows of a clip owned once the service answers that it was bought, or that
        the user owns it already. */
    void readPurchaseReplies();

    bool isClipOwned (int id) const;

    juce::ValueTree results;
    ValueTreeSorter sorter;
    juce::TableListBox table;
    juce::StringArray hiddenColumns;
    API_Adaptor& searchClient;
    API_Adaptor client;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::ValueTree focusedItem { "focusedItem" };
    juce::Array<int> clipPurchasesUnderWay;
    int lastPurchaseReply = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeTable)
};
