#include "SyncRepaintComponent.h"

#include "WindowShowing.h"

SyncRepaintComponent::SyncRepaintComponent()
    : vblank (this, [this] { vb_update(); })
{
}

SyncRepaintComponent::~SyncRepaintComponent() = default;

void SyncRepaintComponent::vb_update()
{
    // The clock first: most refreshes fall between two looks and end here, and a view that
    // has nothing new is asked again only a frame later.
    const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    if (now - lastLookTime < (double) (1.0f / maxFps))
        return;

    lastLookTime = now;
    if (sharedData->noGraphPainting.load() || ! isEnabled() || ! WindowShowing::isShowing (*this))
        return;

    if (hasNewFrame())
        framesToSettle = settleFrames;
    else if (framesToSettle > 0)
        --framesToSettle;
    else
        return;

    frameDue = true;
    repaint();
}
