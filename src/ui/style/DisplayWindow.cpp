/*
 * Runs a message window that owns itself. The constructor sizes it and starts the timer; the first
 * tick puts it on the desktop and starts the animation. Later ticks advance the count from which
 * paint derives its colours, until the animation is over and the window deletes itself.
 */
#include "DisplayWindow.h"

#include "DisplayAvailability.h"
#include "MonitorArea.h"
#include "StyleSheet.h"

DisplayWindow::DisplayWindow (const juce::String& t, bool)
    : text (t)
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    toFront (false);
    setAlwaysOnTop (true);
    // Ten characters give a width of 15 * 10 + 80 = 230.
    centreWithSizeSafely (*this, 15 * text.length() + 80, 60);
    setVisible (true);
    startTimer (tickMs);
}

DisplayWindow::~DisplayWindow()
{
    animator.cancelAllAnimations (false);
}

void DisplayWindow::show (const juce::String& text)
{
    if (! isDisplayAvailable())
    {
        juce::Logger::writeToLog (text.trim());
        return;
    }

    // The lambda carries its own copy of the text, since show may have returned before it runs.
    juce::MessageManager::callAsync ([text] { new DisplayWindow (text, false); });
}

void DisplayWindow::timerCallback()
{
    if (! isOnDesktop())
    {
        // A window built directly with new has not been through the check in show.
        if (! isDisplayAvailable())
        {
            delete this;
            return;
        }

        // Read before leaving the parent, whose position these bounds include, so the window opens
        // where it stood.
        const auto screenBounds = getScreenBounds();
        if (auto* parent = getParentComponent())
            parent->removeChildComponent (this);

        setBounds (screenBounds);
        addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);

        const auto b = getBounds();
        // A 230 by 60 window at (100, 100) shrinks to 115 by 30 at (157, 115).
        animator.animateComponent (this, { b.getX() + b.getWidth() / 4, b.getY() + b.getHeight() / 4, b.getWidth() / 2, b.getHeight() / 2 },
                                   0.0f, animationMs, false, 0.1, 1.0);
        return;
    }

    ticks += 1.0f;

    if (! animator.isAnimating (this))
        delete this;
}

void DisplayWindow::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    // Falls from 1 to 0 at tick 15, about 750 ms in, then goes negative: the clamp below holds the
    // brightness at 0 while the hue keeps turning.
    const auto k = 1.0f - ticks / 15.0f;
    const auto hue = 0.2f * k;

    // Darkens with every tick while it fades: black once k reaches 0.
    const auto raised = findColour (StyleSheet::raisedPanelColourId).withRotatedHue (hue);
    const auto brightness = [] (juce::Colour c, float factor)
    { return c.withBrightness (juce::jlimit (0.0f, 1.0f, c.getBrightness() * factor)); };

    g.setGradientFill (juce::ColourGradient (brightness (raised, 0.8f * k), (float) (w / 3), (float) (h / 3),
                                             brightness (raised, 0.5f * k), (float) w, (float) h, true));
    g.fillAll();

    const auto edge = findColour (StyleSheet::strongPanelColourId).withRotatedHue (hue);
    g.setGradientFill (juce::ColourGradient (edge, (float) (w / 3), (float) (h / 3),
                                             edge.withMultipliedBrightness (1.6f), (float) w, (float) h, true));
    g.drawRect (0, 0, w, h, 1);

    g.setColour (findColour (StyleSheet::textColourId).withRotatedHue (hue));
    g.setFont (juce::Font ((float) h * 0.5f, juce::Font::bold));
    g.drawFittedText (text, 0, 0, w, h, juce::Justification::centred, 1, 0.1f);
}
