/*
 * Polls the processor on a timer and shows its state as an overlay. The timer callback decides
 * whether the component is visible and advances the dot counter. Painting then asks getShownText
 * for the words and draws nothing when they are empty, so the overlay can be visible yet blank.
 * Both give up early when the weak processor reference is null.
 */
#include "NotificationScreen.h"

#include "ui/style/PanelFrame.h"
#include "ui/style/StyleSheet.h"

NotificationScreen::NotificationScreen (InternalPlugin* p)
    : DisplayTimer (static_cast<juce::Component&> (*this)), processor (p)
{
    startTimer (100);
    toFront (false);
    setAlwaysOnTop (true);
    setInterceptsMouseClicks (false, false);
    setSize (10, 10);
}

void NotificationScreen::resized()
{
    // Setting the size calls resized() again, but the second call finds the parent's size already
    // in place, so the recursion ends there.
    if (auto* parent = getParentComponent())
        setSize (parent->getWidth(), parent->getHeight());
}

void NotificationScreen::timerCallback()
{
    auto* p = processor.get();
    if (p == nullptr)
        return;

    if (p->apiAdaptor.isDownloading() || p->isLoading())
    {
        setVisible (true);
        repaint();
        dots = (dots + 1) % 4;
    }
    else if (p->notificationText.isEmpty())
    {
        setVisible (false);
    }
    else
    {
        setVisible (true);
        repaint();
        dots = (dots + 1) % 4;
    }
}

juce::String NotificationScreen::getShownText() const
{
    auto* p = processor.get();
    if (p == nullptr)
        return {};

    // The counter runs from 0 to 3, so one to four dots stand on each side: a count of 2 gives
    // "... Saving ...".
    const auto d = juce::String::repeatedString (".", dots + 1);

    // The order is a ranking. A download blanks the text even during an upload, and a preset load
    // blanks it even during a save.
    if (p->apiAdaptor.isDownloading())  return {};
    if (p->apiAdaptor.isUploading())    return d + " Uploading " + d;
    if (p->isLoading())                 return {};
    if (p->isSaving())                  return d + " Saving " + d;
    if (p->notificationText.isEmpty())  return {};
    return d + " " + p->notificationText + " " + d;
}

void NotificationScreen::paint (juce::Graphics& g)
{
    auto* p = processor.get();
    if (p == nullptr)
        return;

    refreshColors();

    const auto text = getShownText();
    if (text.isEmpty())
        return;

    if (auto* parent = getParentComponent())
        setSize (parent->getWidth(), parent->getHeight());

    const auto w = getWidth(), h = getHeight();
    g.fillAll (findColour (StyleSheet::backgroundColourId).withAlpha (0.5f));

    // A notice longer than the box's line (one that says why and what to do) gets a wider,
    // taller box and as many lines as it needs.
    auto bw = juce::jmin (w / 2, 210), bh = juce::jmin (h / 2, 90);
    const auto oneLine = g.getCurrentFont().getStringWidthFloat (text) <= (float) bw;

    if (! oneLine)
    {
        bw = juce::jmin (w - 40, 480);
        bh = juce::jmin (h - 40, 160);
    }

    const auto x0 = w / 2 - bw / 2, y0 = h / 2 - bh / 2;
    paintLitBox (g, { x0, y0, bw, bh }, findColour (StyleSheet::panelColourId), (float) x0);

    const auto progress = p->notificationLevel;
    g.setColour (findColour (StyleSheet::textColourId));

    // With no progress the line is centred on h / 2. Otherwise it moves up 15 pixels and ends at h
    // / 2 - 5, clear of the bar that starts at h / 2 + 13.
    if (oneLine)
        g.drawText (text, w / 2 - bw / 2, progress == 0.0f ? h / 2 - 10 : h / 2 - 25, bw, 20, juce::Justification::centred, true);
    else
        g.drawFittedText (text, juce::Rectangle<int> (x0, y0, bw, progress == 0.0f ? bh : h / 2 + 8 - y0).reduced (14, 10),
                          juce::Justification::centred, 8, 1.0f);

    if (progress != 0.0f)
    {
        g.setColour (findColour (StyleSheet::textColourId).interpolatedWith (findColour (StyleSheet::accentColourId), progress / 100.0f));
        g.drawRect (x0 + 10, h / 2 + 13, bw - 20, 20, 2);
        // The fill sits 4 pixels inside the outline. In a 210-pixel box, 50 percent fills 182 * 50
        // / 100 = 91 pixels.
        g.fillRect ((float) x0 + 14.0f, (float) h / 2.0f + 17.0f, (float) (bw - 28) * progress / 100.0f, 12.0f);
    }
}
