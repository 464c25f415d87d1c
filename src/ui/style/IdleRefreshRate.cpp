// Speaks to JUCE's X11 window system, whose Xlib names (Window, Screen, ...) clash with the
// product's own in a unity batch: this file is compiled on its own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "IdleRefreshRate.h"

#include <optional>
#include <utility>
#include <vector>

/** Tells its owner of every repaint asked within the window; paints as the window would
    without it (which JUCE asks only of a component inside another). */
class IdleRefreshRate::RepaintHook : public juce::CachedComponentImage
{
public:
    RepaintHook (IdleRefreshRate& o, juce::Component& c) : owner (&o), component (c) {}
    ~RepaintHook() override
    {
        if (owner != nullptr)
            owner->hook = nullptr;
    }

    void paint (juce::Graphics& g) override  { component.paintEntireComponent (g, false); }
    bool invalidateAll() override            { return tell(); }
    bool invalidate (const juce::Rectangle<int>&) override { return tell(); }
    void releaseResources() override         {}

    IdleRefreshRate* owner;

private:
    bool tell()
    {
        if (owner != nullptr)
            owner->asked();

        return true; // the window is repainted as ever
    }

    juce::Component& component;
};

IdleRefreshRate::IdleRefreshRate (juce::Component& w, double idleRateHz)
    : window (&w),
      idleRate (idleRateHz),
      refresh (&w, [this] { refreshed(); })
{
    auto owned = std::make_unique<RepaintHook> (*this, w);
    hook = owned.get();
    w.setCachedComponentImage (owned.release());
}

IdleRefreshRate::~IdleRefreshRate()
{
    cancelPendingUpdate();

    if (hook != nullptr)
    {
        hook->owner = nullptr;
        if (window != nullptr)
            window->setCachedComponentImage (nullptr);
    }

    if (idle && window != nullptr && window->getPeer() == ratedPeer && ratedPeer != nullptr)
        applyRate (*ratedPeer, 0.0, idleRate);
}

void IdleRefreshRate::asked()
{
    askedSinceRefresh = true;

    // Drawn at the end of this refresh when a poll on it asked; anything else would wait for
    // the next slow refresh.
    if (idle && ! Refreshing::isActive())
        triggerAsyncUpdate();
}

void IdleRefreshRate::refreshed()
{
    // A new peer (the window was put on the desktop anew) starts at the display's rate.
    if (window == nullptr || window->getPeer() != ratedPeer)
    {
        ratedPeer = window != nullptr ? window->getPeer() : nullptr;
        idle = false;
        quiet = drawnInARow = 0;
    }

    const auto drew = std::exchange (askedSinceRefresh, false);

    if (idle)
    {
        drawnInARow = drew ? drawnInARow + 1 : 0;
        if (drawnInARow >= 2)
            setIdle (false);
    }
    else
    {
        quiet = drew ? 0 : quiet + 1;
        if (quiet >= quietRefreshes)
            setIdle (true);
    }
}

void IdleRefreshRate::handleAsyncUpdate()
{
    if (idle)
        setIdle (false);

    // What was asked is drawn now rather than on the next refresh.
    if (window != nullptr)
        if (auto* peer = window->getPeer())
            peer->performAnyPendingRepaintsNow();
}

void IdleRefreshRate::setIdle (bool shouldBeIdle)
{
    quiet = drawnInARow = 0;
    auto* peer = window != nullptr ? window->getPeer() : nullptr;
    if (peer == nullptr || peer != ratedPeer)
    {
        idle = false;
        return;
    }

    idle = shouldBeIdle;
    applyRate (*peer, idle ? idleRate : 0.0, idleRate);
}

void IdleRefreshRate::applyRate (juce::ComponentPeer& peer, double hz, double idleRateHz)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windows == nullptr || windows->getDisplay() == nullptr)
        return;

    // A window reads its display's rate when the window system tells it that it moved: the
    // rate asked is put in the desktop's display list for that moment only (JUCE hands the
    // list out as const, but it is the desktop's own), and the window is told it moved.
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    const auto moveAt = [&] (double rate)
    {
        std::vector<std::optional<double>> kept;
        for (auto& display : displays.displays)
        {
            kept.push_back (display.verticalFrequencyHz);
            if (rate > 0.0)
                display.verticalFrequencyHz = rate;
        }

        XEvent moved {};
        moved.xgravity.type = GravityNotify;
        moved.xgravity.display = windows->getDisplay();
        moved.xgravity.event = moved.xgravity.window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle());

        // Every peer on X11 is JUCE's LinuxComponentPeer, whose first base is ComponentPeer;
        // its class is private to JUCE's window system, so it is named here incomplete.
        windows->handleWindowMessage (reinterpret_cast<juce::LinuxComponentPeer*> (&peer), moved);

        for (int i = 0; i < (int) kept.size() && i < displays.displays.size(); ++i)
            displays.displays.getReference (i).verticalFrequencyHz = kept[(size_t) i];
    };

    // JUCE keeps the clock as it is when its interval in milliseconds equals the new rate in
    // hertz (a display at 100 Hz against the idle 10 Hz): a rate no real one shares comes
    // between.
    const auto* display = displays.getDisplayForRect (peer.getBounds());
    const auto displayHz = display != nullptr ? juce::roundToInt (display->verticalFrequencyHz.value_or (0.0)) : 0;
    const auto fullHz = displayHz != 0 ? displayHz : 100;
    const auto idleInterval = 1000 / juce::roundToInt (idleRateHz);
    if (hz > 0.0 ? 1000 / fullHz == juce::roundToInt (hz) : fullHz == idleInterval)
        moveAt (1000.0);

    moveAt (hz);
   #else
    juce::ignoreUnused (peer, hz, idleRateHz);
   #endif
}
