#pragma once

#include "ui/style/ColorShiftingComponent.h"

class InternalPlugin;

/** Stand-in for the modulation panel, until the modulation views arrive: the "Mods" dialog's
    content for a processor's parameter and focused modulator slot. */
class AutoModLayout : public ColorShiftingComponent
{
public:
    AutoModLayout (InternalPlugin* processor, int paramIndex);

    void refreshUI() { repaint(); }
    void paint (juce::Graphics&) override;

    int getParamIndex() const noexcept { return paramIndex; }

    int focusedMod = 0;

private:
    InternalPlugin* processor;
    int paramIndex;
};
