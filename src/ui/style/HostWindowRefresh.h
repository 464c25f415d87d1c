#pragma once

#include "IdleRefreshRate.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Slows the display refresh of a window that a host made for a view, while nothing in it is
    drawn (IdleRefreshRate), for a view that does not own its window: a plug-in editor sits in
    the plug-in wrapper's window, whose refresh would otherwise run at the display's rate for
    as long as the editor is open, waking the host's message thread for every refresh.

    The view calls follow() whenever its parent hierarchy changes; the window it is on then is
    governed until it leaves that window. A window that already governs its refresh (one with
    a cached image of its own, such as the Standalone's) is left alone.

    Message thread only. The view owns it; it lets go of the window before the view leaves it,
    so it must go before the view's window does (a member of the view, which a window deletes
    or removes before it goes). */
class HostWindowRefresh
{
public:
    /** Governs the window the view is on now, if any and if none governs it yet. */
    void follow (juce::Component& view)
    {
        auto* peer = view.getPeer();
        auto* window = peer != nullptr ? &peer->getComponent() : nullptr;

        if (window == governed && rate != nullptr)
            return;

        rate.reset();
        governed = nullptr;

        if (window != nullptr && window != &view && window->getCachedComponentImage() == nullptr)
        {
            rate = std::make_unique<IdleRefreshRate> (*window);
            governed = window;
        }
    }

    /** Lets the window go, at the display's rate again. */
    void release() noexcept
    {
        rate.reset();
        governed = nullptr;
    }

    /** The governor of the window followed now, if any. */
    const IdleRefreshRate* getRate() const noexcept { return rate.get(); }

private:
    juce::Component* governed = nullptr;
    std::unique_ptr<IdleRefreshRate> rate;
};
