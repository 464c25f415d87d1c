#pragma once

#include "framework/MySharedData.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ValueTreeTable;

/** One cell of a results table: the row's value for its column in a readable form (prices,
    durations, tempos, names with fall-backs), a play square that previews the row's audio in
    the shared preview player, a buy button in the price column, drag-out of the row's file or
    link, and a maintenance menu for staff.

    The node is a handle on the row in the results tree, so what the cell changes (a local
    path found, "owned" after a purchase) reaches the results. Message thread only; the owner
    table outlives its cells. */
class CellComponent : public juce::Component,
                      public juce::DragAndDropContainer,
                      private juce::Button::Listener
{
public:
    CellComponent (ValueTreeTable* owner, juce::ValueTree node, juce::String column);
    ~CellComponent() override;

    /** The text the cell shows (before a path is shortened for display). */
    juce::String getCellTextValue() const { return getCellTextValue (node, column); }

    /** The text a row shows in a column: its value for the column's key ("user" reads
        "user_name"), or the value of a child of that type, or "-", made readable by the
        column's rule, its first character upper-cased. */
    static juce::String getCellTextValue (const juce::ValueTree& node, const juce::String& column);

    /** The link to preview or fetch: a web "download_link", else "preview_link", else "path",
        else the service's clip download of a positive "id", else "path" as it stands. */
    juce::String getNodeAssetURL() const;

    /** "path", else "download_link", else "preview_link", else empty. */
    juce::String getPath() const;

    bool isCurrentlyPreviewing() const;
    void refreshNode (juce::ValueTree node);

    juce::ValueTree getNode() const noexcept        { return node; }
    const juce::String& getColumn() const noexcept  { return column; }
    juce::DrawableButton* getBuyButton() noexcept   { return buyButton.get(); }

    /** What the staff menu does with a chosen item. */
    void staffMenuChosen (int result);

    void mouseMove (const juce::MouseEvent&) override { repaint(); }
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void showStaffMenu();
    void refreshBuyButton();

    /** Hands the cell what happens on its children (the buy button): a cell that listened to
        itself as well would get each press on itself twice, and so start each preview twice. */
    struct ChildMouse : juce::MouseListener
    {
        explicit ChildMouse (CellComponent& c) : cell (c) {}
        bool fromChild (const juce::MouseEvent& e) const     { return e.originalComponent != &cell; }
        void mouseMove (const juce::MouseEvent& e) override          { if (fromChild (e)) cell.mouseMove (e); }
        void mouseDown (const juce::MouseEvent& e) override          { if (fromChild (e)) cell.mouseDown (e); }
        void mouseDrag (const juce::MouseEvent& e) override          { if (fromChild (e)) cell.mouseDrag (e); }
        void mouseDoubleClick (const juce::MouseEvent& e) override   { if (fromChild (e)) cell.mouseDoubleClick (e); }
        CellComponent& cell;
    };

    juce::ValueTree node;
    ValueTreeTable* owner;
    juce::String column;
    std::unique_ptr<juce::DrawableButton> buyButton;
    juce::SharedResourcePointer<MySharedData> sharedData;
    ChildMouse childMouse { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (CellComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CellComponent)
};
