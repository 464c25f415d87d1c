#pragma once

#include "AutoModUI.h"
#include "modulation/MetaMod.h"
#include "ui/style/VQ_Slider.h"

/** The editor of a macro modulator: one labelled knob on "Meta" in the middle. */
class MetaModUI : public AutoModUI
{
public:
    explicit MetaModUI (MetaMod* macro);

    void paint (juce::Graphics&) override {}
    void resized() override;

    VQ_Slider& getKnob() noexcept { return knob; }

private:
    VQ_Slider knob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetaModUI)
};
