#pragma once

#include "FrameDigest.h"
#include "framework/MySharedData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The display-paced repaint of SyncRepaintComponent for a component that cannot derive from
    it: held as a member, it repaints its target on the display's refresh at most maxFps times
    a second, not while the target is disabled or not shown or the shared "No Graph Painting"
    switch is on, and only when hasNewFrame (when set) says the target would draw something
    new. It paces by the refresh times it is given. Message thread only; the target must
    outlive it. */
class SyncRepaintProxy
{
public:
    explicit SyncRepaintProxy (juce::Component* target);

    /** The pacing rule for one display refresh at time t, in seconds. */
    void vb_update (double t);

    float maxFps = 40.0f;

    /** Whether the target's next frame would differ from its last; unset, every paced refresh
        repaints. Owners usually add what the target draws to `digest` and ask it. */
    std::function<bool()> hasNewFrame;
    FrameDigest digest;

private:
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::Component* target;
    double lastRepaintTime = 0.0;
    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE (SyncRepaintProxy)
};
