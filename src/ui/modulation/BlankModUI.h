#pragma once

#include "modulation/AutoMod.h"

/** The editor of an empty modulator slot: nothing to edit, only the slot's colour. */
class BlankModUI : public juce::Component
{
public:
    explicit BlankModUI (AutoMod::Ptr modulator);

    void paint (juce::Graphics&) override;

private:
    AutoMod::Ptr mod;
};
