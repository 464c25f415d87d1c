#pragma once

#include "modulation/AutoMod.h"
#include "ui/style/ColorShiftingComponent.h"

/** The base of every modulator kind's editor. It holds a counted reference to the modulator
    it edits, so the modulator outlives the editor even after its processor replaced it in its
    slot. Editors are made by AutoMod::getEditor and owned by the view that shows them.
    Message thread only. */
class AutoModUI : public ColorShiftingComponent
{
public:
    explicit AutoModUI (AutoMod* modulator) : mod (modulator) {}

    AutoMod* getMod() const noexcept { return mod.get(); }

protected:
    AutoMod::Ptr mod;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoModUI)
};
