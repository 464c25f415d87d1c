/*
 * Routes control ids to the player's output volume and pan or to the base chain, and mirrors the
 * player's parameters in the host's own list.
 */
#include "SamplePlayerEffectsHost.h"

#include "SamplePlayer.h"

SamplePlayerEffectsHost::SamplePlayerEffectsHost (SamplePlayer& p)
    : EffectsHost (nullptr), player (p)
{
    // The list is read only here, so the player must add its parameters first; index order keeps
    // copy i matched to parameter i.
    for (int i = 0; i < player.getNumParams(); ++i)
    {
        auto* source = player.getControlParameter (i);
        const auto name = source->getName();
        addParam (std::make_unique<MidiParam> (name.isNotEmpty() ? name : juce::String ("invalid"), *source));
    }
}

SamplePlayerEffectsHost::~SamplePlayerEffectsHost() = default;

MidiParam* SamplePlayerEffectsHost::getControlParameter (int id) const
{
    // The ranges are tested in ascending order: 1050 gives volume, 1102 pan, 1250 null, 2005 the
    // base's answer.
    if (id < 1100)
        return &player.outNode.volume;
    if (id < 1200)
        return id == 1102 ? &player.outNode.pan : &player.outNode.volume;
    if (id < 2000)
        return nullptr;
    if (id < 3000)
        return EffectsHost::getControlParameter (id);
    return nullptr;
}

juce::String SamplePlayerEffectsHost::getControlParameterName (int id) const
{
    if (id >= 1000 && id < 1100)
        return "none";
    if (id >= 1100 && id < 1200)
        return id == 1101 ? "Volume" : id == 1102 ? "Pan" : "none";
    if (id >= 1200 && id < 2000)
        return "none";
    return EffectsHost::getControlParameterName (id);
}

juce::StringArray SamplePlayerEffectsHost::getListOfControls()
{
    return { "Mixing", "Transport", "Tempo & Key", "Cues", "Effects Rack", "Automation", "ADSR" };
}

void SamplePlayerEffectsHost::focus()
{
    // The qualified call bypasses virtual dispatch, so no override in the player runs.
    player.InternalPlugin::focus();
}
