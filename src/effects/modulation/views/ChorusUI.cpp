/*
 * Puts the chorus's graph and four of its knobs in the two halves of the view, then draws two
 * vertical lines on top, the second at a place worked out from the delay line's write and read
 * positions.
 */
#include "ChorusUI.h"

#include "effects/modulation/ChorusProcessor.h"

ChorusUI::ChorusUI (ChorusProcessor* p)
    : LfoEffectEditor (*p, false),
      processor (p)
{
    setSize (450, 200);
}

void ChorusUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    graph->setBounds (0, 0, w, h / 2);

    // "Stereo" has no place here: it keeps its value and its host automation.
    const auto k = w / 4;
    const int row[] { ChorusProcessor::mixIndex, ChorusProcessor::freqIndex, ChorusProcessor::delayIndex, ChorusProcessor::depthIndex };
    for (int i = 0; i < 4; ++i)
        sliders[row[i]]->setBounds (i * k, h / 2 + 4, k, h / 2 - 8);

    for (auto* s : sliders)
        s->refreshLabel();
}

int ChorusUI::getDelayMarkerX (int w) const noexcept
{
    const auto& line = processor->getDelayLine();
    const auto length = line.getLength();
    if (length <= 0)
        return w / 2;

    // Adding the length keeps the distance positive once the writer has wrapped: write 25, read
    // 900 and length 1000 give 125. With w = 400 that delay lands at 100; one beyond a quarter of
    // the length gives a negative x, left of the view.
    const auto delay = ((int) (line.getWritePosition() - line.getReadPosition() + (float) length)) % length;
    return (int) ((0.5 - (double) delay / ((double) length / 2.0)) * w);
}

void ChorusUI::paintOverChildren (juce::Graphics& g)
{
    const auto w = getWidth();
    g.setColour (juce::Colours::white);
    g.drawVerticalLine (w / 2, 0.0f, 40.0f);
    g.setColour (juce::Colour (markerColour));
    g.drawVerticalLine (getDelayMarkerX (w), 0.0f, 40.0f);
}

juce::Component* ChorusProcessor::createNativeUI()
{
    return new ChorusUI (this);
}
