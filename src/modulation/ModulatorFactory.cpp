// The modulator factory: builds a modulator of each kind. It stands with the modulators so that
// the framework, which declares it, never includes a concrete modulator.

#include "framework/InternalPlugin.h"

#include "modulation/ADSRMod.h"
#include "modulation/CurveMod.h"
#include "modulation/EnvFollMod.h"
#include "modulation/MetaMod.h"
#include "modulation/MidiMod.h"
#include "modulation/SeqMod.h"
#include "modulation/WaveGenMod.h"

AutoMod::Ptr InternalPlugin::createModulator (int kind)
{
    switch (kind)
    {
        case AutoMod::NONE:          return new AutoMod();
        case AutoMod::LFO:           return new WaveGenMod();
        case AutoMod::ENV_FOLLOWER:  return new EnvFollMod();
        case AutoMod::ADSR:          return new ADSRMod();
        case AutoMod::STEP_SEQUENCE: return new SeqMod();
        case AutoMod::META:          return new MetaMod();
        case AutoMod::CURVE:         return new CurveMod();
        case AutoMod::MIDI:          return new MidiMod();
        default:                     return nullptr;
    }
}
