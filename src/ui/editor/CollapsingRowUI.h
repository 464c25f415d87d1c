#pragma once

#include "framework/EffectsReferencer.h"
#include "framework/MySharedData.h"
#include "ui/style/ColorShiftingComponent.h"

/** A whole effects chain as one horizontal strip: the chain's items (its mix panel, a control
    container and one row per slot, as the chain hands them out) side by side, and a button
    that adds a slot. The strip sizes its own width to its items; a parent (a viewport)
    scrolls it. Items collapse and expand on a click, since the strip marks itself as a chain
    row (the component property DynamicControl::rowMarker).

    The strip owns its items and builds them anew for each chain it shows; their widths and
    shown controls live in the chain's UI state, stored whenever an item changes size and
    before a rebuild. Chains are held weakly: one that went away leaves the strip as it is.

    Dragging an item out of the window and releasing it there tears it off into a window of
    its own ("Control"); a slot row released that way opens its plug-in's window instead.
    Message thread only. */
class CollapsingRowUI : public ColorShiftingComponent,
                        public juce::Button::Listener
{
public:
    explicit CollapsingRowUI (EffectsReferencer* referencer);
    explicit CollapsingRowUI (EffectsHost* host);
    ~CollapsingRowUI() override;

    /** Shows another chain; nothing when it is the one shown. */
    void setEffectsHost (EffectsHost*);
    EffectsHost* getEffectsHost() const { return shownHost.get(); }

    /** Stores the present items' state in the chain they were built for and builds the items
        of the chain shown. */
    void rebuildRowItems();

    /** Takes ownership of a component and appends it as an item. */
    void addToUIList (juce::Component*);

    int getNumItems() const noexcept { return items.size(); }
    juce::Component* getItem (int i) const noexcept { return items[i]; }
    juce::DrawableButton& getAddButton() noexcept { return addButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*) override;

    static constexpr int tearOffDistance = 15;

private:
    void setUp();
    bool isWiderThanParent() const;
    void storeItemState();
    int indexOfItemHolding (juce::Component*) const;

    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::DrawableButton addButton { "add", juce::DrawableButton::ImageFitted };
    EffectsReferencer::Ptr referencer;
    juce::WeakReference<EffectsHost> shownHost, builtFor;
    juce::OwnedArray<juce::Component> items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CollapsingRowUI)
};
