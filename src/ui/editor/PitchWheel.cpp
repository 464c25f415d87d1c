/*
 * Turns drags into a parameter value and lets one timer both ease it back and send it to the
 * synthesiser. A drag writes only the parameter; the MIDI message goes out on the next spring
 * step, so the timer must be running for a drag to be heard. That is why pressing the wheel starts
 * it.
 */
#include "PitchWheel.h"

PitchWheel::PitchWheel (const juce::String&, MidiParam* p, juce::MPESynthesiser* synth)
    : ModWheel (p), synthesiser (synth)
{
    spring.startTimer (33);
}

PitchWheel::~PitchWheel()
{
    spring.stopTimer();
}

void PitchWheel::mouseDown (const juce::MouseEvent&)
{
    spring.startTimer (50);
}

void PitchWheel::mouseUp (const juce::MouseEvent&)
{
    spring.startTimer (50);
}

void PitchWheel::mouseDrag (const juce::MouseEvent& e)
{
    auto* p = getMidiParam();
    if (p == nullptr || ! isEnabled() || getHeight() <= 0)
        return;

    const auto h = (float) getHeight();
    // At a height of 200, y = 50 gives 0.75. A pointer dragged past either end is held at 0 or 1.
    p->updateValue (juce::jlimit (0.0f, 1.0f, (h - (float) e.y) / h), true, 0.0);
    repaint();
}

void PitchWheel::springStep()
{
    if (auto* p = getMidiParam(); p != nullptr && ! isMouseButtonDown())
    {
        const auto v = p->getParamValue();
        // Each step keeps 70 % of the value: 1 becomes 0.7, then 0.49. The snap test uses the
        // value from before the step and passes once that is below about 0.011.
        p->setParamValue (0.7f * v);

        if (std::abs (0.9f * v) < 0.01f)
        {
            p->setParamValue (0.0f);
            spring.stopTimer();
        }

        repaint();
    }

    // Runs after the snap too, so the resting position is still sent on the step that stops the
    // timer.
    updatePitchWheelInSynth();
}

int PitchWheel::wheelValueFor (float normalisedValue) noexcept
{
    return juce::jlimit (0, 16383, juce::roundToInt (normalisedValue * 16383.0f));
}

void PitchWheel::updatePitchWheelInSynth()
{
    auto* p = getMidiParam();
    if (synthesiser == nullptr || p == nullptr)
        return;

    const auto value = wheelValueFor (p->getValue());

    if (synthesiser->isLegacyModeEnabled())
    {
        for (int channel = 1; channel <= 16; ++channel)
            synthesiser->handleMidiEvent (juce::MidiMessage::pitchWheel (channel, value));
    }
    else
    {
        synthesiser->handleMidiEvent (juce::MidiMessage::pitchWheel (1, value));
    }
}
