/*
 * Stacks a curve's editor over three parameter knobs and starts the timer that keeps the editor
 * repainting.
 */
#include "CurveModUI.h"

// The curve is part of the modulator. The base class holds the modulator's reference and is
// destroyed after the editor member, so the curve outlasts its editor.
CurveModUI::CurveModUI (CurveMod* modulator)
    : AutoModUI (modulator), editor (&modulator->curve)
{
    addAndMakeVisible (editor);

    MidiParam* params[] = { &modulator->rateParam, &modulator->depthParam, &modulator->loopParam };
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        knobs[i] = std::make_unique<VQ_Slider> (params[i]);
        addAndMakeVisible (*knobs[i]);
    }

    startTimerHz (30);
}

void CurveModUI::resized()
{
    const auto b = getLocalBounds();
    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const auto c = juce::jmin (h, (int) ((float) h * 0.7f));

    editor.setBounds (x + 5, y + 5, juce::jmax (w - 10, 0), juce::jmax (c - 10, 0));

    const auto top = y + c + 5, height = juce::jmax (h - c - 10, 0), W = juce::jmax (w - 10, 0);
    // The last knob takes the rounding rest: a width of 101 splits into 33, 33 and 35.
    const auto first = W / 3, second = juce::jmin (W - W / 3, W / 3);
    knobs[0]->setBounds (x + 5, top, first, height);
    knobs[1]->setBounds (x + 5 + first, top, second, height);
    knobs[2]->setBounds (x + 5 + first + second, top, W - first - second, height);
}

juce::Component* CurveMod::getEditor()
{
    return new CurveModUI (this);
}
