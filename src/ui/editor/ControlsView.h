#pragma once

#include "DynamicControl.h"

/** The named controls of an effects chain as a vertical stack of control containers, one per
    control the chain lists, each showing its control; it follows the chain a referencer points
    at and builds anew when that chain changes. A plain chain lists none, so the stack is empty.

    Owns its containers; holds the referencer and the chain weakly, so a view whose referencer
    went away shows nothing new. Message thread only. */
class ControlsView : public ColorShiftingComponent,
                     public juce::ChangeListener,
                     public juce::DragAndDropContainer
{
public:
    explicit ControlsView (EffectsReferencer* referencer);
    ~ControlsView() override;

    void refreshUI();

    int getNumContainers() const noexcept { return containers.size(); }
    ControlsContainer* getContainer (int i) const noexcept { return containers[i]; }

    void resized() override;
    void childBoundsChanged (juce::Component*) override { resized(); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refreshUI(); }

    static constexpr int gap = 5;

private:
    juce::WeakReference<EffectsReferencer> referencer;
    juce::WeakReference<EffectsHost> shownHost;
    juce::OwnedArray<ControlsContainer> containers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlsView)
};
