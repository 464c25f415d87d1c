/*
 * Maps the shared transport's position to a beat index and draws the segments up to it. The timer
 * compares the index and bar length with the last look and asks for a repaint on a difference;
 * painting reads the position again, so it shows the beat at that moment.
 */
#include "MetronomeDisplay.h"

#include "ui/style/StyleSheet.h"
#include "ui/style/WindowShowing.h"

MetronomeDisplay::MetronomeDisplay()
    : DisplayTimer (static_cast<juce::Component&> (*this))
{
    startTimer (50);
}

int MetronomeDisplay::litSegment (const juce::AudioPlayHead::PositionInfo& position) noexcept
{
    // A tempo of exactly zero lights nothing, while a missing tempo still counts as running.
    if (const auto bpm = position.getBpm(); bpm.hasValue() && *bpm == 0.0)
        return -1;

    // The fraction is dropped: position 5.7 in a bar of 4 gives beat 5, index 1, so two segments
    // light. A numerator of zero skips the modulo, which would divide by zero.
    const auto beat = (int) position.getPpqPosition().orFallback (0.0);
    const auto n = position.getTimeSignature().orFallback (juce::AudioPlayHead::TimeSignature()).numerator;
    return n != 0 ? beat % n : beat;
}

void MetronomeDisplay::timerCallback()
{
    if (! WindowShowing::isShowing (*this))
        return;

    const auto position = sharedData->playHead.getPosition().orFallback (juce::AudioPlayHead::PositionInfo());
    // The numerator counts as well, since it changes the segment width even when the index stays
    // the same.
    digest.add (litSegment (position)).add (position.getTimeSignature().orFallback (juce::AudioPlayHead::TimeSignature()).numerator);
    if (digest.changed())
        repaint();
}

void MetronomeDisplay::paint (juce::Graphics& g)
{
    const auto position = sharedData->playHead.getPosition().orFallback (juce::AudioPlayHead::PositionInfo());
    const auto index = litSegment (position);
    if (index < 0)
        return;

    const auto n = position.getTimeSignature().orFallback (juce::AudioPlayHead::TimeSignature()).numerator;
    const auto segment = (float) getWidth() / (float) juce::jmax (1, n);
    const auto outlined = juce::LookAndFeel::getDefaultLookAndFeel().findColour (StyleSheet::seedColourId).getBrightness() >= 0.5f;

    auto colour = findColour (StyleSheet::accentColourId);
    for (int i = 0; i <= index; ++i)
    {
        // The shift builds up from segment to segment: the fourth is turned by 0.08 and dimmed to
        // about 0.81.
        colour = colour.withRotatedHue (0.02f).withMultipliedBrightness (0.95f);
        const juce::Rectangle<float> r (segment * (float) i, 0.0f, segment - 1.0f, (float) getHeight());
        g.setColour (colour);
        g.fillRect (r);

        if (outlined)
        {
            g.setColour (colour.withMultipliedBrightness (0.5f));
            g.drawRect (r, 1.0f);
        }
    }
}
