#include "SyncRepaintComponent.h"

#include "WindowShowing.h"

SyncRepaintComponent::SyncRepaintComponent()
    : vblank (this, [this] { vb_update(); })
{
}

SyncRepaintComponent::~SyncRepaintComponent() = default;

void SyncRepaintComponent::vb_update()
{
    if (sharedData->noGraphPainting.load() || ! isEnabled())
        return;

    // The clock first: most refreshes fall between two frames and end here.
    const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    if (now - lastRepaintTime < (double) (1.0f / maxFps) || ! WindowShowing::isShowing (*this))
        return;

    if (hasNewFrame())
        framesToSettle = settleFrames;
    else if (framesToSettle > 0)
        --framesToSettle;
    else
        return;

    lastRepaintTime = now;
    frameDue = true;
    repaint();
}
