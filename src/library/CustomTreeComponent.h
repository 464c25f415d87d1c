#pragma once

#include "framework/MySharedData.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** One row of the library tree: a label and an icon chosen by the kind of node, a text colour
    that tells whether the item's preview file is on disk (owned: greenish, not owned: golden),
    missing (dimmed) or playing (green), and three small buttons that show under the mouse
    ("Delete", "Download", "Buy").

    A click previews the item with the shared preview player; a double click loads a preset or
    an effect into the processor of the view the row sits in; a drag of 5 pixels or more hands
    the item's file path or plug-in identifier to a drop target. For staff, a pop-up-menu click
    shows the item's data and can delete a preset from the service.

    A row of a tree item starts with the item's open/close mark (for a branch; the space stays
    empty for a leaf), which a press opens and closes.

    Only a store clip's row (a node with an "id" that is no pack, preset or category) asks the
    library about the clip its id names; the library asks the service about an id at most once
    a minute, so painting asks nothing more.

    Message thread only. The tree owns the row; the row works on a node of its view's tree and
    never outlives its tree item. */
class CustomTreeComponent : public juce::Component,
                            private juce::Button::Listener,
                            private juce::ValueTree::Listener
{
public:
    /** A row for a node, of a tree item when one is given (null for a row on its own). */
    explicit CustomTreeComponent (juce::ValueTree node, juce::TreeViewItem* item = nullptr);
    ~CustomTreeComponent() override;

    /** Shows another node (its item's node after a rebuild). */
    void setNode (juce::ValueTree newNode);

    /** The width of the open/close mark at the start of a tree item's row. */
    static constexpr int disclosureWidth = 12;
    int getDisclosureWidth() const noexcept            { return treeItem != nullptr ? disclosureWidth : 0; }

    /** Chooses the label and icon for the node. */
    void refreshUI();

    const juce::String& getLabel() const noexcept     { return label; }
    juce::ValueTree getNode() const noexcept          { return node; }
    juce::DrawableButton& getDeleteButton() noexcept  { return deleteButton; }
    juce::DrawableButton& getDownloadButton() noexcept { return downloadButton; }
    juce::DrawableButton& getBuyButton() noexcept     { return buyButton; }

    /** The colour the label is drawn in now (also updates the buttons' visibility). */
    juce::Colour getTextColour();

    /** The local preview file of the node, or File() when it has none. */
    juce::File getLocalPreviewFile() const;

    /** Takes the node out of its tree. */
    void removeFromLibrary();

    /** Staff only: deletes the row's preset on the service and, once the service accepted,
        from the tree and the processor's preset folder. */
    void deleteFromServer();

    /** What a drag of the row carries: its file path, else its plug-in identifier; nothing
        (no drag) for other nodes. */
    juce::var getDragDescription() const;

    /** A drag starts only after the mouse moved this far. */
    static constexpr int dragThreshold = 5;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    void buttonClicked (juce::Button*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { repaint(); }

    InternalPlugin* getProcessor() const;
    void showStaffMenu();
    bool isOverDisclosure (juce::Point<int> position) const;

    /** Whether the node is a store clip known by its "id" alone. */
    bool namesStoreClip() const;

    juce::TreeViewItem* const treeItem;
    juce::ValueTree node;
    juce::DrawablePath icon;
    juce::String label;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::DrawableButton deleteButton { "Delete", juce::DrawableButton::ImageFitted },
                         downloadButton { "Download", juce::DrawableButton::ImageFitted },
                         buyButton { "Buy", juce::DrawableButton::ImageFitted };
    bool hover = false, hoverOnDisclosure = false;
    bool dragStarted = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CustomTreeComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomTreeComponent)
};
