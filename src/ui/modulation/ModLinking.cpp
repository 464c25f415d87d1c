#include "ModLinking.h"

#include "framework/InternalPlugin.h"
#include "ui/style/VQ_Slider.h"

void ModLinking::setArmed (MySharedData& shared, AutoMod& mod, bool on)
{
    shared.linkMode = on;
    shared.linkColour = mod.colour;

    if (on)
        shared.linkingMod = &mod;
    else if (shared.linkingMod.get() == &mod)
        shared.linkingMod = nullptr;
}

int ModLinking::slotOf (InternalPlugin& processor, const AutoMod& mod)
{
    const juce::ScopedLock sl (processor.mods.getWriteLock());
    const auto slots = processor.mods.acquire();

    for (size_t i = 0; i < slots->slots.size(); ++i)
        if (slots->slots[i].mod.get() == &mod)
            return (int) i;

    return -1;
}

bool ModLinking::belongsTo (InternalPlugin& processor, const MidiParam& param)
{
    for (int i = 0; i < processor.getNumParams(); ++i)
        if (auto* p = processor.getControlParameter (i))
            if (p == &param || (p->getParam() != nullptr && p->getParam() == param.getParam()))
                return true;

    return false;
}

bool ModLinking::link (InternalPlugin& processor, AutoMod& mod, MidiParam* param, bool toggle)
{
    // A control of another processor would take this slot's index to a modulator of its own.
    if (param == nullptr || param->getParam() == nullptr || ! belongsTo (processor, *param))
        return false;

    const auto slot = slotOf (processor, mod);
    if (slot < 0)
        return false;

    auto& value = *param->getParam();
    value.setModScalar (slot, toggle ? (value.getModScalar (slot) == 0.0f ? 1.0f : 0.0f) : 1.0f);
    return true;
}

bool ModLinking::handlePress (MySharedData& shared, InternalPlugin* processor, AutoMod& mod, const juce::MouseEvent& e)
{
    if (! shared.linkMode || shared.linkingMod.get() != &mod)
        return false;

    auto* knob = dynamic_cast<VQ_Slider*> (e.originalComponent);
    if (knob == nullptr || processor == nullptr)
        return false;

    auto* param = knob->getMidiParam();
    if (param == nullptr || ! belongsTo (*processor, *param))
        return false;

    const auto modifier = e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isAltDown() || e.mods.isCommandDown();
    link (*processor, mod, param, modifier);
    return ! modifier;
}

bool ModLinking::handleTilePress (MySharedData& shared, InternalPlugin* processor, AutoMod& mod, const juce::MouseEvent& e,
                                  juce::Button& linkButton)
{
    if (! handlePress (shared, processor, mod, e))
        return false;

    shared.linkMode = false;
    shared.linkingMod = nullptr;
    linkButton.setToggleState (false, juce::sendNotificationSync);
    linkButton.repaint();
    return true;
}
