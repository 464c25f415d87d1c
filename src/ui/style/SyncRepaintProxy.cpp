#include "SyncRepaintProxy.h"
#include "WindowShowing.h"

SyncRepaintProxy::SyncRepaintProxy (juce::Component* t)
    : target (t),
      // JUCE 7 hands the callback no refresh time, so the clock stands in for it.
      vblank (t, [this] { vb_update (juce::Time::getMillisecondCounterHiRes() * 0.001); })
{
}

void SyncRepaintProxy::vb_update (double t)
{
    if (sharedData->noGraphPainting.load() || target == nullptr || ! target->isEnabled() || ! WindowShowing::isShowing (*target))
        return;

    if (t - lastRepaintTime < (double) (1.0f / maxFps))
        return;

    if (hasNewFrame != nullptr && ! hasNewFrame())
        return;

    target->repaint();
    lastRepaintTime = t;
}
