/*
 * Points a voice's control at a shared parameter value, converts normalised input to that value's
 * range, and announces changes of value or modulation switch.
 */
#include "VoiceControl.h"

void VoiceControl::share (ParameterValueObject* value, const juce::Identifier& sceneId)
{
    shared = value;
    id = sceneId;
}

void VoiceControl::share (ParameterValueObject* value)
{
    if (value == shared.get())
        return;

    shared = value;
    ParameterValueObject::modulationLayoutChanged();
}

float VoiceControl::from0to1 (float normalised) const noexcept
{
    const auto& range = getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
}

void VoiceControl::setModulationOn (bool on) noexcept
{
    // The exchange returns the previous state, so setting the same state twice announces nothing.
    if (modulationOn.exchange (on) != on)
        ParameterValueObject::modulationLayoutChanged();
}
