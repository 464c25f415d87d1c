/*
 * Turns the processor's load into a smoothed bar with a percentage. The timer works out what the
 * next paint would show and asks for a repaint when the digest of number, bar width and colour
 * changes. Only paint stores shownLoad, so the easing advances with each repaint, not with each
 * tick.
 */
#include "CPU_Monitor.h"

#include "framework/InternalPlugin.h"
#include "ui/style/StyleSheet.h"
#include "ui/style/WindowShowing.h"

CPU_Monitor::CPU_Monitor (InternalPlugin* p)
    : DisplayTimer (static_cast<juce::Component&> (*this)), processor (p)
{
    setSize (50, 15);
    startTimer (100);
}

juce::Colour CPU_Monitor::barColourFor (float shown, float load) noexcept
{
    const auto green = juce::Colour (0xff008000);
    // The mix follows the raw load, so a falling bar already turns green again.
    return shown > 0.5f ? green.interpolatedWith (juce::Colour (0xffff0000), juce::jlimit (0.0f, 1.0f, (load - 0.5f) * 2.0f))
                        : green;
}

float CPU_Monitor::nextShownLoad (float load) const noexcept
{
    // From a shown 0.8 and a load of 0.2 the next value is 0.76 + 0.01 = 0.77; a load of 0.9 would
    // show at once.
    return juce::jlimit (0.0f, 1.0f, shownLoad < load ? load : shownLoad * 0.95f + load * 0.05f);
}

void CPU_Monitor::timerCallback()
{
    if (processor == nullptr || ! WindowShowing::isShowing (*this))
        return;

    const auto load = processor->cpuLoad.load (std::memory_order_relaxed);
    // A NaN load, for which paint leaves only the background, is entered as -1, which no real load
    // from 0 to 1 can match.
    const auto next = std::isnan (load) ? -1.0f : nextShownLoad (load);
    digest.add ((int) (next * 100.0f)).add ((int) (next * (float) getWidth())).add (barColourFor (next, load));
    if (digest.changed())
        repaint();
}

void CPU_Monitor::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::deepBackgroundColourId));

    if (processor == nullptr)
        return;

    const auto load = processor->cpuLoad.load (std::memory_order_relaxed);
    if (std::isnan (load))
        return;

    shownLoad = nextShownLoad (load);

    const auto bar = barColourFor (shownLoad, load);
    g.setColour (bar.withAlpha (shownLoad));
    g.fillRect (0.0f, 0.0f, shownLoad * (float) getWidth(), (float) getHeight());

    g.setColour (bar.withBrightness (1.0f - shownLoad).withBrightness (0.95f));
    g.drawText (juce::String ((int) (shownLoad * 100.0f)) + "%", getLocalBounds(), juce::Justification::centred, true);
}
