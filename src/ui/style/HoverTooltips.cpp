#include "HoverTooltips.h"

#include "IdleRefreshRate.h"

/** The pop-up a tip shows in, drawn by the look and feel as JUCE's tooltip window is. A tip
    stays up as long as the pointer rests, so its window's refresh slows to tipIdleHz once it
    is drawn. */
class HoverTooltips::TipWindow : public juce::Component
{
public:
    TipWindow()
    {
        setAlwaysOnTop (true);
        setOpaque (false);
        setWantsKeyboardFocus (false);
        setInterceptsMouseClicks (false, false);
        setAccessible (false);
    }

    void show (const juce::String& tip, juce::Component& owner, juce::Point<int> screenPosition)
    {
        text = tip;
        scale = juce::Component::getApproximateScaleFactorForComponent (&owner);

        // A window's bounds are in its own scale: the pointer and the screen's area are
        // brought into it.
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (screenPosition);
        const auto area = display != nullptr ? display->userArea : juce::Rectangle<int> (screenPosition, screenPosition);
        setBounds (getLookAndFeel().getTooltipBounds (tip, (screenPosition.toFloat() / scale).roundToInt(),
                                                      (area.toFloat() / scale).getSmallestIntegerContainer()));
        setVisible (true);

        if (! isOnDesktop())
            addToDesktop (juce::ComponentPeer::windowHasDropShadow | juce::ComponentPeer::windowIsTemporary
                          | juce::ComponentPeer::windowIgnoresKeyPresses | juce::ComponentPeer::windowIgnoresMouseClicks);

        toFront (false);
        repaint();
    }

    void hide()
    {
        text = {};
        removeFromDesktop();
        setVisible (false);
    }

    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics& g) override { getLookAndFeel().drawTooltip (g, text, getWidth(), getHeight()); }
    float getDesktopScaleFactor() const override { return scale; }

private:
    juce::String text;
    float scale = 1.0f;
    IdleRefreshRate idleRate { *this, tipIdleHz };
};

namespace
{
    constexpr juce::uint32 quickSwitchMs = 500;

    /** The tip the component gives now: none while a button is held or a modal window
        blocks it. */
    juce::String tipFor (juce::Component& component)
    {
        if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || component.isCurrentlyBlockedByAnotherModalComponent())
            return {};

        if (auto* client = dynamic_cast<juce::TooltipClient*> (&component))
            return client->getTooltip();

        return {};
    }
}

HoverTooltips::HoverTooltips() = default;

HoverTooltips::~HoverTooltips()
{
    stopTimer();
    tipWindow.reset();

    for (auto& window : watched)
        if (window != nullptr)
            window->removeMouseListener (this);
}

void HoverTooltips::watch (juce::Component& window)
{
    if (! watched.contains (&window))
    {
        watched.add (&window);
        window.addMouseListener (this, true);
    }
}

juce::String HoverTooltips::getTipShowing() const
{
    return tipWindow != nullptr ? tipWindow->getText() : juce::String();
}

void HoverTooltips::watchAllWindows()
{
    watched.removeIf ([] (const auto& window) { return window == nullptr; });

    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            watch (peer->getComponent());
}

void HoverTooltips::mouseEnter (const juce::MouseEvent& e)
{
    watchAllWindows();
    pointerAt (*e.eventComponent, e.getScreenPosition());
}

void HoverTooltips::mouseMove (const juce::MouseEvent& e)
{
    pointerAt (*e.eventComponent, e.getScreenPosition());
}

void HoverTooltips::mouseExit (const juce::MouseEvent& e)
{
    // Leaving one control for another comes as an exit then an enter.
    if (e.eventComponent == underPointer.getComponent())
    {
        underPointer = nullptr;
        stopTimer();
        hideTip();
    }
}

void HoverTooltips::mouseDown (const juce::MouseEvent&)
{
    // No tip again until the pointer moves on.
    stopTimer();
    hideTip();
}

void HoverTooltips::mouseUp (const juce::MouseEvent&)
{
    watchAllWindows();
}

void HoverTooltips::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    stopTimer();
    hideTip();
}

void HoverTooltips::pointerAt (juce::Component& component, juce::Point<int> screenPosition)
{
    const auto moved = &component != underPointer.getComponent();
    underPointer = &component;
    pointer = screenPosition;

    const auto tip = tipFor (component);
    const auto showing = getTipShowing();

    if (tip.isEmpty())
    {
        stopTimer();
        hideTip();
    }
    else if (showing.isNotEmpty() || juce::Time::getApproximateMillisecondCounter() < lastHidden + quickSwitchMs)
    {
        // While tips are showing, moving to another control shows its tip at once.
        if (moved || tip != showing)
            showTip (component, tip);
    }
    else
    {
        startTimer (delayMs);
    }
}

void HoverTooltips::timerCallback()
{
    stopTimer();

    if (auto* component = underPointer.getComponent())
        if (const auto tip = tipFor (*component); tip.isNotEmpty())
            showTip (*component, tip);
}

void HoverTooltips::showTip (juce::Component& component, const juce::String& tip)
{
    stopTimer();

    if (tipWindow == nullptr)
        tipWindow = std::make_unique<TipWindow>();

    tipWindow->show (tip, component, pointer);
}

void HoverTooltips::hideTip()
{
    if (getTipShowing().isEmpty())
        return;

    tipWindow->hide();
    lastHidden = juce::Time::getApproximateMillisecondCounter();
}
