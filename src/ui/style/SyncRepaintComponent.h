#pragma once

#include "ColorShiftingComponent.h"
#include "FrameDigest.h"
#include "framework/MySharedData.h"

/** A view of live data that repaints in step with the display's refresh, at most maxFps times
    a second, and not while it is disabled, not shown, or while the shared "No Graph Painting"
    switch is on. It measures the pace with its own clock, so a display whose refresh stamps
    jump cannot speed it up.

    A refresh that the pacing lets through repaints only when the view has something new to
    show (hasNewFrame) or is still settling after its last change (settleFrames refreshes, for
    pictures that fade out by themselves): a view whose data stands still costs nothing. */
class SyncRepaintComponent : public ColorShiftingComponent
{
public:
    SyncRepaintComponent();
    ~SyncRepaintComponent() override;

    /** The pacing rule, run on every display refresh. */
    void vb_update();

    float maxFps = 40.0f;
    /** Raised whenever the pacing asks for a repaint; views that advance a picture per frame
        advance it only when it is set, and clear it. */
    bool frameDue = true;

protected:
    /** Whether the next frame would differ from the last one painted. Views add what they
        draw to `digest` (or read their data) here; the base's answer keeps a view animating on
        every refresh. Message thread, on a refresh the pacing let through. */
    virtual bool hasNewFrame() { return true; }

    /** Refreshes that still repaint after hasNewFrame last said yes. */
    int settleFrames = 0;

    FrameDigest digest;
    juce::SharedResourcePointer<MySharedData> sharedData;

private:
    double lastLookTime = 0.0;
    int framesToSettle = 0;
    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SyncRepaintComponent)
};
