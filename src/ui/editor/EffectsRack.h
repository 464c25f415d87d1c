#pragma once

#include "EffectsPanel.h"
#include "framework/EffectsReferencer.h"

/** A row of slot panels, one per slot of an effects chain, side by side and of equal width.
    It draws nothing itself; its job is keeping panel i on slot i of the chain while the chain
    changes. It never removes or reorders slots, but asks the chain for as many slots as it has
    panels, so a chain it shows has at least four.

    The rack owns its panels; it holds the chain only weakly, through its own referencer, so a
    chain that goes away leaves the panels on the slots they had. Message thread only. */
class EffectsRack : public ColorShiftingComponent,
                    public juce::TooltipClient,
                    public juce::ChangeListener
{
public:
    explicit EffectsRack (EffectsHost* host);
    ~EffectsRack() override;

    /** Points every panel at the chain's slot of the same index; nothing without a live chain. */
    void refreshUI();

    /** Grows or shrinks the row (a negative count empties it); the next layout places it. */
    void setNumEffectsToView (int n);

    void setEffectHost (EffectsHost* host);

    int getNumPanels() const noexcept { return panels.size(); }
    EffectPanel* getPanel (int i) const noexcept { return panels[i]; }

    juce::String getTooltip() override { return "Effects Rack\nQuick control of an effects chain"; }
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;

    static constexpr int defaultNumPanels = 4;

private:
    void addPanel();

    EffectsReferencer::Ptr referencer { new EffectsReferencer() };
    juce::OwnedArray<EffectPanel> panels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsRack)
};
