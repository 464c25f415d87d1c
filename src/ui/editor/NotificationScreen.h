#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/DisplayTimer.h"

#include "framework/InternalPlugin.h"

/** A see-through overlay over the whole editor layout that tells what the processor is busy
    with: an upload or a save, or the processor's own notification text with an optional
    progress bar (notificationText and notificationLevel, in percent). While a download runs or
    a preset loads it stays up without drawing, so nothing flickers between notices.

    It never takes a click. It holds the processor weakly and goes quiet when the processor is
    gone. Message thread only; polls every 100 ms. */
class NotificationScreen : public ColorShiftingComponent,
                           private DisplayTimer
{
public:
    explicit NotificationScreen (InternalPlugin* processor);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The text the overlay draws now (empty when it draws nothing), dots included. */
    juce::String getShownText() const;

    /** One poll, as the timer runs it. */
    void timerCallback() override;

    int getDotCount() const noexcept { return dots; }

private:
    juce::WeakReference<InternalPlugin> processor;
    int dots = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationScreen)
};
