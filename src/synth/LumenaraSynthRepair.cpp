// The staff's repair of a loaded preset, run by the content maintenance thread before a preset
// goes back to the store: presets written by older versions lack their instrument, and some
// were saved with a filter or effects set where they sound broken.

#include "LumenaraSynthAP.h"

#include "framework/PluginEffect.h"

namespace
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

    /** Corrections by the effect in the slot; true when something changed. */
    bool repairEffect (PluginEffect& slot)
    {
        auto p = [&slot] (int index) { return slot.getControlParameter (index); };
        const auto kind = slot.getName();
        bool changed = false;

        if (kind == "Reverb")
        {
            if (const auto mix = normalisedOf (p (0)); mix > 0.33f)
            {
                setNormalised (p (0), mix * 0.5f);
                changed = true;
            }

            // A long, large room that drowns everything: back to a plain hall.
            if (p (8) != nullptr && p (9) != nullptr)
            {
                const auto length = p (8)->getParamValue();
                const auto roomSize = p (9)->getParamValue();
                if (length > 2000.0f && length < 10000.0f && roomSize > 5.5f)
                {
                    p (8)->setParamValue (5000.0f);
                    p (9)->setParamValue (1.0f);
                    changed = true;
                }
            }
        }
        else if (kind == "BitCrusher")
        {
            if (p (3) != nullptr && normalisedOf (p (3)) < 0.05f)
            {
                setNormalised (p (3), 0.7f);
                changed = true;
            }
        }
        else if (kind == "Ruveziriz 5")
        {
            if (normalisedOf (p (3)) > 0.33f)
            {
                setNormalised (p (3), 0.1f);
                changed = true;
            }
        }

        return changed;
    }
}

bool LumenaraSynthAP::repairLoadedPreset (juce::StringArray& report)
{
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
