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

float VoiceControl::blockFrom0to1 (float normalised) noexcept
{
    const auto& r = getNormalisableRange();

    if (! (normalised == last.normalised && &r == last.range && r.start == last.start && r.end == last.end
           && r.interval == last.interval && r.skew == last.skew && r.symmetricSkew == last.symmetricSkew))
        last = { normalised, from0to1 (normalised), &r, r.start, r.end, r.interval, r.skew, r.symmetricSkew };

    return last.plain;
}

void VoiceControl::setModulationOn (bool on) noexcept
{
    if (modulationOn.exchange (on) != on)
        ParameterValueObject::modulationLayoutChanged();
}
