#pragma once

#include "ColorShiftingComponent.h"
#include "framework/MySharedData.h"

/** A view of live data that repaints in step with the display's refresh, at most maxFps times
    a second, and not while it is disabled or while the shared "No Graph Painting" switch is
    on. It measures the pace with its own clock, so a display whose refresh stamps jump cannot
    speed it up. */
class SyncRepaintComponent : public ColorShiftingComponent
{
public:
    SyncRepaintComponent();
    ~SyncRepaintComponent() override;

    /** The pacing rule, run on every display refresh. */
    void vb_update();

    float maxFps = 40.0f;
    /** Raised whenever the pacing asks for a repaint; views that pull data in paint clear it. */
    bool frameDue = true;

protected:
    juce::SharedResourcePointer<MySharedData> sharedData;

private:
    double lastRepaintTime = 0.0;
    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SyncRepaintComponent)
};
