#pragma once

#include "modulation/AutoMod.h"
#include "ui/style/SyncRepaintProxy.h"

/** A modulation amount as a vertical slider, -100 to 100 %, with bars at both edges that
    grow from the middle with the modulator's live output (up for positive, down for negative).
    The amount is the value divided by 100. Message thread only. */
class ModSlider : public juce::Slider
{
public:
    explicit ModSlider (AutoMod::Ptr modulator);

    void paint (juce::Graphics&) override;

    AutoMod* getMod() const noexcept { return mod.get(); }

private:
    AutoMod::Ptr mod;
    SyncRepaintProxy proxy { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModSlider)
};
