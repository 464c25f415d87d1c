#include "SamplePlayerEffectsHost.h"

#include "clipplayer/views/CueControl.h"
#include "SamplePlayer.h"
#include "clipplayer/views/SamplePlayerUI.h"
#include "clipplayer/views/SimpleHolder.h"
#include "ui/editor/AudioNodeUI.h"
#include "ui/editor/DynamicControl.h"
#include "ui/editor/EffectRowUI.h"
#include "ui/editor/EffectsRack.h"
#include "ui/editor/SyncControl.h"
#include "ui/modulation/ADSR_ControlUI.h"
#include "ui/modulation/AutoModLayout.h"

SamplePlayerEffectsHost::SamplePlayerEffectsHost (SamplePlayer& p)
    : EffectsHost (nullptr), player (p)
{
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

juce::Component* SamplePlayerEffectsHost::createCustomControl (int index)
{
    switch (index)
    {
        case 0:  return new AudioNodeUI (&player.outNode, displayName);
        case 1:  return new SamplePlayerUI (&player);
        case 2:  return new SyncControl (&player);
        case 3:  return new CueControl (&player);
        case 4:  return new EffectsRack (this);
        case 5:  return new AutoModLayout (&player, 0);
        case 6:  return new ADSR_ControlUI (&player.envelope);
        default: return nullptr;
    }
}

void SamplePlayerEffectsHost::focus()
{
    player.InternalPlugin::focus();
}

juce::Array<juce::Component*> SamplePlayerEffectsHost::buildUIArray()
{
    juce::Array<juce::Component*> views;
    views.add (new SimpleHolder (createCustomControl (0)));

    views.add (new SimpleHolder (new SamplePlayerUI (&player)));

    views.add (new ControlsContainer (this));

    for (int i = 0; i < getNumEffects(); ++i)
        if (auto slot = getPluginRef (i))
            views.add (slot->getEffectRowItem());

    return views;
}
