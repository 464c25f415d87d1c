#pragma once

#include "DynamicControl.h"
#include "framework/PluginReferencer.h"

/** A rack row bound to one slot of an effects chain; it starts as a collapsed 20-pixel strip
    and follows the slot's change messages. It holds the slot by reference count. Message
    thread only. */
class PluginRow : public DynamicControl,
                  public juce::ChangeListener
{
public:
    PluginRow (const juce::String& name, PluginReferencer* slot);
    ~PluginRow() override;

    EffectsHost* getEffectsHost() const override;
    juce::String getTooltip() override { return "Plugin Row"; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { refreshUI(); }
    virtual void setEffectsHost (EffectsHost*) {}
    virtual void refreshUI() {}

    PluginReferencer* getSlot() const noexcept { return slot.get(); }

    void paint (juce::Graphics&) override;

protected:
    PluginReferencer::Ptr slot;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginRow)
};
