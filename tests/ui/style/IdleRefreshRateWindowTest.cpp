// A still window's display refresh slows down, and comes back at once for anything that draws.

#include "ui/style/DisplayTimer.h"
#include "ui/style/HostWindowRefresh.h"
#include "ui/style/IdleRefreshRate.h"

#include "support/MessagePump.h"
#include "support/RefreshGaps.h"
#include "support/WindowPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace idleRefreshRateWindowTest
{
using namespace lumenara::test;

namespace
{
    /** A patch of one colour that counts its paints. */
    struct Patch : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            ++paints;
            idleWhenPainted = rate != nullptr && rate->isIdle();
            g.fillAll (colour);
        }

        juce::Colour colour = juce::Colours::darkblue;
        int paints = 0;
        const IdleRefreshRate* rate = nullptr;   // the window's, whose state each paint notes
        bool idleWhenPainted = false;
    };

    /** A poll on the display refresh that repaints its patch on every `drawEvery`th call. */
    struct Poll : DisplayTimer
    {
        Poll (Patch& p, int every) : DisplayTimer (p), patch (p), drawEvery (every) { startTimer (1); }

        void timerCallback() override
        {
            if (++calls % drawEvery == 0)
                patch.repaint();
        }

        Patch& patch;
        int drawEvery, calls = 0;
    };

    /** A window of its own holding a patch, with its refresh governed. */
    struct Window : juce::Component
    {
        Window()
        {
            setOpaque (true);
            addAndMakeVisible (patch);
            setBounds (100, 100, 120, 80);
            patch.setBounds (10, 10, 40, 40);
            patch.rate = &rate;
            addToDesktop (0);
            setVisible (true);
        }

        ~Window() override { removeFromDesktop(); }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::grey); }

        Patch patch;
        std::unique_ptr<IdleRefreshRate> governor = std::make_unique<IdleRefreshRate> (*this);
        IdleRefreshRate& rate = *governor;
    };
}

TEST (IdleRefreshRate, AStillWindowRefreshesSlowlyAndAChangeIsOnScreenAtOnce)
{
    Window window;
    ASSERT_TRUE (pumpUntil ([&] { return window.rate.isIdle(); }));

    // The window's own refresh really runs at the slow rate. A message thread held up past a
    // refresh's time makes JUCE's timer send the next one at once, so the rate shows in a run
    // of refreshes that no hold-up cut short.
    EXPECT_TRUE (pumpUntil ([&] { return shortestRefreshGap (window, 4) >= 0.8 * 1000.0 / IdleRefreshRate::idleHz; }));

    // A change from outside a refresh (as a click or a message would make) is drawn without
    // waiting for the slow refresh, and the full rate is back.
    const auto paintsBefore = window.patch.paints;
    window.patch.colour = juce::Colours::orange;
    window.patch.repaint();
    // (Read as it was drawn: a busy machine may let quiet refreshes slow it again before the
    // test looks.)
    ASSERT_TRUE (pumpUntil ([&] { return window.patch.paints > paintsBefore; }));
    EXPECT_FALSE (window.patch.idleWhenPainted);
    EXPECT_TRUE (pumpUntil ([&] { return windowPixels (window).getPixelAt (30, 30) == juce::Colours::orange; }));

    // Still again, it slows down again.
    EXPECT_TRUE (pumpUntil ([&] { return window.rate.isIdle(); }));
}

TEST (IdleRefreshRate, APollThatDrawsNowAndThenLeavesItSlowOneThatAnimatesBringsTheFullRate)
{
    Window window;
    ASSERT_TRUE (pumpUntil ([&] { return window.rate.isIdle(); }));

    {
        // Each of its paints is drawn at the end of the refresh that asked for it.
        Poll now (window.patch, 3);
        ASSERT_TRUE (pumpUntil ([&] { return now.calls >= 10; }));
        EXPECT_TRUE (window.rate.isIdle());
        EXPECT_GE (window.patch.paints, 3);
    }

    Poll animating (window.patch, 1);
    EXPECT_TRUE (pumpUntil ([&] { return ! window.rate.isIdle(); }));
    const auto calls = animating.calls;
    ASSERT_TRUE (pumpUntil ([&] { return animating.calls >= calls + 10; }));
    EXPECT_FALSE (window.rate.isIdle());
}

TEST (IdleRefreshRate, GoingLeavesTheWindowAtItsDisplaysRateAndPaintingAsBefore)
{
    Window window;
    ASSERT_TRUE (pumpUntil ([&] { return window.rate.isIdle(); }));
    window.governor.reset();
    EXPECT_EQ (window.getCachedComponentImage(), nullptr);

    // The window refreshes at its display's rate again: gaps shorter than the slow rate's.
    EXPECT_LT (shortestRefreshGap (window, 10), 0.8 * 1000.0 / IdleRefreshRate::idleHz);

    window.patch.colour = juce::Colours::orange;
    window.patch.repaint();
    EXPECT_TRUE (pumpUntil ([&] { return windowPixels (window).getPixelAt (30, 30) == juce::Colours::orange; }));
}

TEST (HostWindowRefresh, AViewInAWindowAHostMadeSlowsThatWindowUntilItLeaves)
{
    // As a plug-in wrapper does: the host's window on the desktop, the editor a child of it.
    struct HostWindow : juce::Component
    {
        HostWindow()
        {
            setBounds (100, 100, 120, 80);
            addToDesktop (0);
            setVisible (true);
        }
        ~HostWindow() override { removeFromDesktop(); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    HostWindow host;
    Patch view;
    view.setBounds (10, 10, 40, 40);
    HostWindowRefresh refresh;

    // Not on a window yet: nothing to govern.
    refresh.follow (view);
    EXPECT_EQ (refresh.getRate(), nullptr);

    host.addAndMakeVisible (view);
    refresh.follow (view);
    ASSERT_NE (refresh.getRate(), nullptr);
    // Settled (a busy machine may still deliver the window's first events, which draw it).
    EXPECT_TRUE (pumpUntil ([&] { return refresh.getRate()->isIdle()
                                         && shortestRefreshGap (host, 3) >= 0.8 * 1000.0 / IdleRefreshRate::idleHz; }, 10000));

    // What the view draws reaches the host's window as ever.
    view.colour = juce::Colours::orange;
    view.repaint();
    EXPECT_TRUE (pumpUntil ([&] { return windowPixels (host).getPixelAt (30, 30) == juce::Colours::orange; }));

    // Taken out, it leaves the window as it found it: at its display's rate, no hook on it.
    host.removeChildComponent (&view);
    refresh.follow (view);
    EXPECT_EQ (refresh.getRate(), nullptr);
    EXPECT_EQ (host.getCachedComponentImage(), nullptr);
    EXPECT_LT (shortestRefreshGap (host, 10), 0.8 * 1000.0 / IdleRefreshRate::idleHz);

    // A window that governs its own refresh is left to it.
    Window own;
    own.addAndMakeVisible (view);
    refresh.follow (view);
    EXPECT_EQ (refresh.getRate(), nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return own.rate.isIdle(); }));
    own.removeChildComponent (&view);
}
}
