// The staff's repair of a loaded preset, run by the content maintenance thread before a preset
// goes back to the store: presets written by older versions lack their instrument, and some
// were saved with a filter or effects set where they sound broken.

#include "LumenaraSynthAP.h"

#include "framework/InternalPluginType.h"
#include "framework/PluginEffect.h"

namespace LumenaraSynthRepairDetail
{
    /** Sets a normalised value as a user's move would, so the host and the views hear of it. */
    void setNormalised (MidiParam* p, float value)
    {
        if (p != nullptr)
            p->setValueNotifyingHost (value);
    }

    float normalisedOf (const MidiParam* p)
    {
        return p != nullptr ? p->getValue() : 0.0f;
    }

    /** The slot's parameter that its internal effect stores under that scene key, or none:
        found by the key, set through the slot as a user's move is. */
    MidiParam* parameterWithKey (const PluginEffect& slot, const InternalPlugin& effect, const juce::Identifier& key)
    {
        for (int i = 0; i < effect.getNumParams(); ++i)
            if (auto* p = effect.getControlParameter (i); p != nullptr && p->getTreeId() == key)
                return slot.getControlParameter (i);

        return nullptr;
    }

    /** Corrections by the effect in the slot; true when something changed. The effects are
        told by their type and their values by the keys their scenes store them under: a
        hosted plug-in that happens to be called "Reverb" is not ours to correct, and a
        parameter list that grows never shifts what is corrected. */
    bool repairEffect (PluginEffect& slot)
    {
        const auto* effect = slot.getInternalPlugin();
        if (effect == nullptr)
            return false;

        auto p = [&slot, effect] (const char* key) { return parameterWithKey (slot, *effect, key); };
        bool changed = false;

        switch (effect->pluginId)
        {
            case REVERB_TYPE:
            {
                if (auto* mix = p ("Mix"); mix != nullptr && normalisedOf (mix) > 0.33f)
                {
                    setNormalised (mix, normalisedOf (mix) * 0.5f);
                    changed = true;
                }

                // A long, large room that drowns everything: back to a plain hall. The filter's
                // frequency and resonance are read and set in their own units.
                auto* frequency = p ("FilterFreq");
                auto* resonance = p ("FilterRes");
                if (frequency != nullptr && resonance != nullptr)
                {
                    // Whole hertz: a stored 10 kHz reads back a hair below it.
                    const auto hz = std::round (frequency->getParamValue());
                    if (hz > 2000.0f && hz < 10000.0f && resonance->getParamValue() > 5.5f)
                    {
                        frequency->setParamValue (5000.0f);
                        resonance->setParamValue (1.0f);
                        changed = true;
                    }
                }
                break;
            }

            case BITCRUSHER_TYPE:
                if (auto* bits = p ("Bits"); bits != nullptr && normalisedOf (bits) < 0.05f)
                {
                    setNormalised (bits, 0.7f);
                    changed = true;
                }
                break;

            case OVERDRIVE_TYPE:
                if (auto* fatten = p ("Fatten"); fatten != nullptr && normalisedOf (fatten) > 0.33f)
                {
                    setNormalised (fatten, 0.1f);
                    changed = true;
                }
                break;

            default:
                break;
        }

        return changed;
    }
}

bool LumenaraSynthAP::repairLoadedPreset (juce::StringArray& report)
{
    using namespace LumenaraSynthRepairDetail;

    const auto name = getCurrentPresetName();
    const auto version = metaTree["product_version"].toString().getDoubleValue();   // 0 when absent

    bool hasSounds = false;
    {
        const juce::SpinLock::ScopedLockType sl (instrument.getSoundListLock());
        hasSounds = ! instrument.getSoundList().isEmpty();
    }

    bool changed = false;

    if (version < 9.0)
        report.add ("NO ASSET ?\?!  " + name);
    else if (! hasSounds)
        report.add ("NO SOUNDS ?\?!  " + name);

    if (version == 0.0 || ! hasSounds)
    {
        reimportSFZ();
        changed = true;
    }

    if (getSampleBankName().isEmpty())
        report.add ("NO ASSET !! " + name);

    // A filter opened past the top by its envelope whistles: the two share the range again.
    auto* resonance = param (filterResIndex);
    auto* frequency = param (filterFreqIndex);
    auto* strength = param (filterEnvStrIndex);
    if (auto f = normalisedOf (frequency); f + normalisedOf (strength) > 1.0f)
    {
        if (normalisedOf (resonance) > 0.7f)
            setNormalised (resonance, 0.5f);

        if (f > 0.8f)
        {
            f = 0.66f;
            setNormalised (frequency, f);
        }

        setNormalised (strength, 1.0f - f);
        changed = true;
    }

    if (auto* chain = getEffectsHost())
    {
        for (int i = 0; i < numMacroSlots; ++i)
        {
            auto* slot = chain->getEffect (i);
            if (slot == nullptr)
                continue;

            if (slot->liveParam.getValue() != 0.0f)
            {
                slot->setLiveMode (false);
                changed = true;
            }

            // Switched on but silent: off, with a share that is heard once it is switched on.
            if (slot->enabledParam.getValue() != 0.0f && slot->mixParam.getValue() == 0.0f)
            {
                setNormalised (&slot->enabledParam, 0.0f);
                setNormalised (&slot->mixParam, 0.33f);
                changed = true;
            }

            changed = repairEffect (*slot) || changed;
        }
    }

    // Gentler envelopes; not a reason to save on their own.
    if (normalisedOf (param (releaseIndex)) > 0.5f)
        setNormalised (param (releaseIndex), 0.25f);
    if (normalisedOf (param (sustainIndex)) < 0.2f)
        setNormalised (param (sustainIndex), 0.75f);

    return changed;
}
