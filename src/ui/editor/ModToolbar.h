#pragma once

#include "ui/style/ColorShiftingComponent.h"

class InternalPlugin;

/** Stand-in for the modulator toolbar, until the modulation views arrive: the strip the
    editor shows under its toolbar while "Automation & Mods" is on, with the processor's
    number of modulator slots. */
class ModToolbar : public ColorShiftingComponent
{
public:
    explicit ModToolbar (InternalPlugin* processor);

    void paint (juce::Graphics&) override;

private:
    InternalPlugin* processor;
};
