#pragma once

#include "framework/EffectsReferencer.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Slider.h"

/** A grid of 50 x 50 knobs on the parameters of an effects chain, one after the other, filling
    the container's area. It finds its chain through the rack control (DynamicControl) it sits
    in, the first time it is laid out there; each knob's menu can re-link it to any parameter
    of that chain. A grid larger than the chain's parameter list adds generic parameters to it.

    Owns its knobs, created when the grid first needs them and kept; holds the chain weakly
    through the shared referencer. Message thread only. */
class KnobContainer : public ColorShiftingComponent,
                      public juce::TooltipClient,
                      public juce::ChangeListener,
                      public juce::DeletedAtShutdown
{
public:
    KnobContainer();
    ~KnobContainer() override;

    int getNumKnobs() const noexcept { return knobs.size(); }
    VQ_Slider* getKnob (int i) const noexcept { return knobs[i]; }
    EffectsReferencer* getReferencer() const noexcept { return referencer.get(); }

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    juce::String getTooltip() override { return "Dynamic Knobs \nRight click to change what is being controlled"; }

    static constexpr int knobSize = 50, pitch = 52;

private:
    juce::OwnedArray<VQ_Slider> knobs;
    EffectsReferencer::Ptr referencer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobContainer)
};
