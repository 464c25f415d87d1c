// Tooltips on a real screen (the program runs under Xvfb), with the pointer's events coming
// through the windows as the window system delivers them.

#include "ui/style/HoverTooltips.h"
#include "ui/style/IdleRefreshRate.h"

#include "support/MessagePump.h"
#include "support/RefreshGaps.h"
#include "support/PeerInput.h"
#include "WidgetTestSupport.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace hoverTooltipsWindowTest
{
using namespace lumenara::test;

namespace
{
    /** A window holding one button with a tip. */
    struct TipWindow : juce::Component
    {
        TipWindow (juce::Rectangle<int> area, const juce::String& tip)
        {
            button.setTooltip (tip);
            addAndMakeVisible (button);
            button.setBounds (10, 10, 80, 30);
            setBounds (area);
            addToDesktop (0);
            setVisible (true);
        }

        ~TipWindow() override { removeFromDesktop(); }

        juce::TextButton button { "Save" };
    };

    /** The windows on the screen: the test's own, and a tip's while one shows. */
    int windowsShown()
    {
        auto& desktop = juce::Desktop::getInstance();
        int shown = 0;
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            shown += desktop.getComponent (i)->isVisible() ? 1 : 0;
        return shown;
    }

    /** The window a tip shows in, if one is on the screen. */
    juce::Component* tipShown (std::initializer_list<const juce::Component*> others)
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c->isVisible() && std::find (others.begin(), others.end(), c) == others.end())
                return c;
        return nullptr;
    }

    /** Rests the pointer on the window's button. */
    void restOn (TipWindow& window)
    {
        PeerInput (window.button).move (window.button.getLocalBounds().getCentre().toFloat());
    }
}

TEST (HoverTooltips, ATipShowsOnlyOnceThePointerRestsAndNothingRunsForTipsWhileItIsStill)
{
    defaultStyle();
    HoverTooltips tips;
    TipWindow watchedWindow ({ 20, 20, 200, 100 }, "Save preset");
    TipWindow otherWindow ({ 400, 20, 200, 100 }, "Another tip");
    tips.watch (watchedWindow);
    ASSERT_TRUE (pumpUntil ([&] { return watchedWindow.isShowing() && otherWindow.isShowing(); }));
    PeerInput (watchedWindow).leave();
    EXPECT_FALSE (tips.isWaiting());

    // Resting on the control brings its tip; then nothing runs while the pointer stays.
    restOn (watchedWindow);
    EXPECT_TRUE (tips.getTipShowing().isEmpty());
    EXPECT_TRUE (tips.isWaiting());
    EXPECT_TRUE (pumpUntil ([&] { return tips.getTipShowing() == "Save preset"; }, 3000));
    EXPECT_EQ (windowsShown(), 3);
    EXPECT_FALSE (tips.isWaiting());

    // A tip left up costs its window no more than a slow refresh once it is drawn, slower
    // than a window with polls on its refresh idles at.
    auto* tipWindow = tipShown ({ &watchedWindow, &otherWindow });
    ASSERT_NE (tipWindow, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return shortestRefreshGap (*tipWindow, 3) >= 0.8 * 1000.0 / HoverTooltips::tipIdleHz; }, 8000));

    // A press takes the tip away, and it stays away while the pointer is still.
    PeerInput (watchedWindow.button).click (watchedWindow.button.getLocalBounds().getCentre().toFloat());
    EXPECT_TRUE (tips.getTipShowing().isEmpty());
    pumpMessages (HoverTooltips::delayMs + 300);
    EXPECT_TRUE (tips.getTipShowing().isEmpty());
    EXPECT_FALSE (tips.isWaiting());

    // Leaving every window while a tip is awaited: none comes, and nothing waits for one.
    PeerInput (watchedWindow.button).move ({ 5.0f, 5.0f });
    EXPECT_TRUE (tips.isWaiting());
    PeerInput (watchedWindow).leave();
    EXPECT_FALSE (tips.isWaiting());
    pumpMessages (HoverTooltips::delayMs + 300);
    EXPECT_TRUE (tips.getTipShowing().isEmpty());

    // A window the pointer reaches straight from outside shows tips too, once the pointer has
    // been over a watched window while it was open.
    restOn (otherWindow);
    EXPECT_TRUE (pumpUntil ([&] { return tips.getTipShowing() == "Another tip"; }, 3000));

    // While a tip shows, going straight to another control shows its tip at once.
    restOn (watchedWindow);
    EXPECT_EQ (tips.getTipShowing(), "Save preset");

    PeerInput (watchedWindow).leave();
    EXPECT_TRUE (tips.getTipShowing().isEmpty());
    EXPECT_EQ (windowsShown(), 2);
    EXPECT_FALSE (tips.isWaiting());
}

} // namespace hoverTooltipsWindowTest
