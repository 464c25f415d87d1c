#pragma once

#include "ColorShiftingComponent.h"

/** A panel showing the tooltip of whichever component takes the keyboard focus while the
    host is in front. Message thread only. */
class HelpWindow : public ColorShiftingComponent,
                   private juce::FocusChangeListener
{
public:
    HelpWindow();
    ~HelpWindow() override;

    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics&) override;

    /** Takes the tooltip of the newly focused component while the host is in front. */
    void globalFocusChanged (juce::Component* focused) override;

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpWindow)
};
