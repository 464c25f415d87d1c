#include "DisplayWindow.h"

#include "DisplayAvailability.h"

namespace
{
    constexpr int fadeMs = 2000;

}

DisplayWindow::DisplayWindow (const juce::String& t, bool)
    : text (t)
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setAlwaysOnTop (true);
    setOpaque (false);
    setSize (15 * text.length() + 80, 60);
    startTimer (50);
}

void DisplayWindow::show (const juce::String& text)
{
    if (! isDisplayAvailable())
    {
        juce::Logger::writeToLog (text.trim());
        return;
    }

    juce::MessageManager::callAsync ([text] { new DisplayWindow (text, false); });
}

void DisplayWindow::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (22.0f));
    g.drawFittedText (text, getLocalBounds().reduced (8), juce::Justification::centred, 1);
}

void DisplayWindow::timerCallback()
{
    if (! onDesktop)
    {
        onDesktop = true;

        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            setCentrePosition (display->userArea.getCentre());

        addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                      | juce::ComponentPeer::windowIgnoresKeyPresses);
        setVisible (true);
        startMs = juce::Time::getMillisecondCounter();
        startBounds = getBounds();
        startTimer (20);
        return;
    }

    const auto t = juce::jmin (1.0f, (float) (juce::Time::getMillisecondCounter() - startMs) / (float) fadeMs);
    if (t >= 1.0f)
    {
        stopTimer();
        delete this;
        return;
    }

    const auto scale = 1.0f - 0.5f * t;
    setBounds (startBounds.withSizeKeepingCentre (juce::roundToInt ((float) startBounds.getWidth() * scale),
                                                  juce::roundToInt ((float) startBounds.getHeight() * scale)));
    setAlpha (1.0f - t);
}
