#include "WaveGenMod.h"


#include "FloatStepRun.h"
#include "ModulatorSetup.h"
#include "framework/ObjectWithParamArray.h"
#include "framework/Tolerance.h"

#include <cmath>
#include <cstring>

namespace
{

    // Slower than one cycle in 256 seconds is no longer a modulation anyone hears move.
    constexpr float slowestModRateHz = 1.0f / 256.0f;

    /** std::fmod (x, 2π), without the library call for the x of every block, in [0, 4π): there
        it is x or x - 2π, and the difference of two floats within a factor of two is exact. */
    float wrapTwoPi (float x) noexcept
    {
        constexpr auto twoPi = juce::MathConstants<float>::twoPi;

        if (x >= 0.0f && x < twoPi)
            return x;

        if (x >= twoPi && x < 2.0f * twoPi)
            return x - twoPi;

        return std::fmod (x, twoPi);
    }
}

WaveGenMod::WaveGenMod()
    : generator (new WaveGenerator (false))   // read at the modulator's rate: band-limiting only matters at audio rate
{
    modType = LFO;

    setUpModParam (freqParam, 0.1f, 10.0f, "Hz", 0.5);
    freqParam.setParamValue (1.0f);
    freqParam.setDefaultValue (0.5f, true);
    freqParam.setQProps (QuantizeBeat, { 0.015625f, 2.0f, 0.0f, 0.4915240705f }, 0, false);

    setUpModParam (ampParam, 0.0f, 100.0f, "%");
    ampParam.setParamValue (50.0f);
    ampParam.setDefaultValue (50.0f, false);

    setUpModParam (phaseParam, -180.0f, 180.0f, juce::String::fromUTF8 ("\xc2\xb0"));
    phaseParam.setParamValue (0.0f);
    phaseParam.setDefaultValue (0.0f, false);

    setUpModParam (skewParam, -100.0f, 100.0f, "%");
    skewParam.setParamValue (0.0f);
    skewParam.setDefaultValue (0.0f, false);

    calculateAngleDelta();

    // The generator keeps the amount too, for the scene; it follows the parameter from here on.
    generator->volume = ampParam.getParamValue() / 100.0f;

    listenOnMessageThread (*this, *this, { &freqParam, &ampParam, &skewParam, &phaseParam });
}

WaveGenMod::~WaveGenMod() = default;

//==============================================================================
bool WaveGenMod::isFreqInMeasures() const noexcept
{
    // The beat-quantised form is the one whose units read "meas". The quantise mode is read
    // rather than the units text, which the message thread may be replacing meanwhile.
    const auto* value = freqParam.getParam();
    return value != nullptr && value->isQuantizingBeat();
}

float WaveGenMod::getRateHz() const noexcept
{
    const auto value = freqParam.getParamValue();

    if (! isFreqInMeasures())
        return value;

    if (value < slowestModRateHz)
        return slowestModRateHz;

    const auto& transport = sharedData->playHead;
    const auto position = transport.getPosition();
    const auto bpm = position.hasValue() ? position->getBpm().orFallback (0.0) : 0.0;
    const auto tempo = bpm != 0.0 ? bpm : 120.0;
    const auto beatsPerMeasure = transport.getBeatsPerMeasure();
    const auto secondsPerMeasure = beatsPerMeasure != 0 ? (double) beatsPerMeasure * 60.0 : 240.0;

    return (float) (tempo / secondsPerMeasure / (double) value);
}

void WaveGenMod::calculateAngleDelta()
{
    const auto sampleRate = (float) sharedData->getSampleRate();
    if (sampleRate <= 0.0f)
        return;

    // The units are text the views read, so only the message thread changes them; a scene
    // loaded elsewhere gets them when the rate's change reaches the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread() && ! isFreqInMeasures() && freqParam.getUnits() != "Hz")
        freqParam.setUnits ("Hz");

    generator->setCurrentFreq (getRateHz() / sampleRate * juce::MathConstants<float>::twoPi);
}

//==============================================================================
void WaveGenMod::processAutomation (const ModState::Ptr& state)
{
    if (state == nullptr || ! shouldRun())
        return;

    const auto sync = syncParam.getValue() != 0.0f;
    const auto sampleRate = (float) sharedData->getSampleRate();
    if (sampleRate <= 0.0f)
        return;

    const auto numSamples = juce::jmax (0, state->numSamples);
    if (state->getNumOutputs() != numSamples)
        state->setNumOutputs (numSamples);

    const auto rate = getRateHz();
    auto phase = state->kindValue;

    if (sync)
    {
        const auto position = sharedData->playHead.getPosition();
        const auto bpm = position.hasValue() ? position->getBpm().orFallback (0.0) : 0.0;
        const auto beatsPerSecond = bpm != 0.0 ? bpm / 60.0 : 2.0;
        const auto beatsPerCycle = beatsPerSecond / (double) rate;
        const auto quarterNotes = position.hasValue() ? position->getPpqPosition().orFallback (0.0) : 0.0;
        const auto cycles = quarterNotes / beatsPerCycle;
        phase = (float) ((cycles - std::trunc (cycles)) * juce::MathConstants<double>::twoPi);
    }

    const auto increment = conversions.increment (rate, sampleRate);

    // An LFO that drives nothing of a voice no view follows only moves on: its phase lands
    // where rendering every frame would leave it, for the day it drives something.
    if (state->outputsUnread && ! state->isPrimary)
    {
        state->kindValue = stepPhase (phase, increment, numSamples);
        state->sampleCount += (juce::uint64) numSamples;
        return;
    }

    const auto unipolar = unipolarOffset();
    const auto amp = conversions.amount (ampParam.getParamValue());
    const auto offset = conversions.phaseOffset (phaseParam.getParamValue());
    const auto skewing = generator->skew.load() != 0.0f;
    auto* out = state->outputs.data();

    auto wrap = [] (float a) noexcept { return a >= juce::MathConstants<float>::twoPi ? a - juce::MathConstants<float>::twoPi : (a < 0.0f ? a + juce::MathConstants<float>::twoPi : a); };

    // The tables already carry the skew warp; the modulator warps once more on reading.
    auto angleAt = [&] (float at) noexcept
    {
        const auto angle = wrap (offset + at);
        return skewing ? generator->skewAngle (angle) : angle;
    };

    if (state->lastOutputOnly && numSamples > 0)
    {
        // An owner that reads only the last output gets that one value, the same one the whole
        // block ends on: the phase still steps frame by frame, so it lands where the whole
        // block would leave it. Most voices ask this of an LFO every span, and a loop over one
        // frame would spend more on its set-up than on the frame.
        phase = stepPhase (phase, increment, numSamples - 1);
        const auto value = generator->getValueInCycleAt (angleAt (phase), tableCopy);
        phase = wrap (increment + phase);
        out[numSamples - 1] = amp * (unipolar + value) * 0.5f;
    }
    else
    {
        // First the angles, then the table values for the whole block at once.
        for (int i = 0; i < numSamples; ++i)
        {
            out[i] = angleAt (phase);
            phase = wrap (increment + phase);
        }

        generator->getValuesAt (out, out, numSamples, tableCopy);

        for (int i = 0; i < numSamples; ++i)
            out[i] = amp * (unipolar + out[i]) * 0.5f;
    }

    state->kindValue = phase;
    state->sampleCount += (juce::uint64) numSamples;

    if (state->isPrimary)
    {
        updateQueue (state);
        generator->currentAngle = phase;

        const auto requested = requestedPhaseAngle.exchange (noPhaseRequest, std::memory_order_acq_rel);
        if (! std::isnan (requested))
            setTargetTolerant (generator->phaseAngle, requested);
    }
}

bool WaveGenMod::Conversions::same (float a, float b) noexcept
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

float WaveGenMod::Conversions::increment (float newRateHz, float newSampleRate) noexcept
{
    // Compared, not converted, for every voice.
    if (! (stepKnown && same (newRateHz, rateHz) && same (newSampleRate, sampleRate)))
    {
        stepKnown = true;
        rateHz = newRateHz;
        sampleRate = newSampleRate;
        step = wrapTwoPi (newRateHz / newSampleRate * juce::MathConstants<float>::twoPi);
    }

    return step;
}

float WaveGenMod::Conversions::amount (float newPercent) noexcept
{
    if (! (fractionKnown && same (newPercent, percent)))
    {
        fractionKnown = true;
        percent = newPercent;
        fraction = newPercent / 100.0f;
    }

    return fraction;
}

float WaveGenMod::Conversions::phaseOffset (float newDegrees) noexcept
{
    if (! (radiansKnown && same (newDegrees, degrees)))
    {
        radiansKnown = true;
        degrees = newDegrees;
        radians = wrapTwoPi (newDegrees / 180.0f * juce::MathConstants<float>::pi + juce::MathConstants<float>::twoPi);
    }

    return radians;
}

float WaveGenMod::unipolarOffset() noexcept
{
    // The count is read before the switch: a change meanwhile reads it once more.
    const auto count = ParameterValueObject::getChangeCount();

    if (! (rangeRead && count == rangeReadAt))
    {
        rangeOffset = rangeParam.getParamValueProp() == 0.0f ? 1.0f : 0.0f;
        rangeReadAt = count;
        rangeRead = true;
    }

    return rangeOffset;
}

float WaveGenMod::stepPhase (float phase, float increment, int frames) noexcept
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;

    auto stepOnce = [&phase, increment] () noexcept
    {
        phase = increment + phase;

        if (phase >= twoPi)
            phase -= twoPi;
        else if (phase < 0.0f)
            phase += twoPi;
    };

    // Runs of steps that round alike are taken at once, exactly (see FloatStepRun); the step
    // that leaves a binade or wraps, and one whose rounding depends on the phase, on its own.
    while (frames > 0)
    {
        if (const auto run = FloatStepRun::below (phase, increment, twoPi, frames); run.steps > 0)
        {
            phase = run.after (phase, run.steps);
            frames -= run.steps;
            continue;
        }

        stepOnce();
        --frames;
    }

    return phase;
}

//==============================================================================
void WaveGenMod::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &freqParam)
    {
        calculateAngleDelta();
    }
    else if (source == &ampParam)
    {
        generator->volume = juce::jlimit (0.0f, 1.0f, ampParam.getParamValue() / 100.0f);
    }
    else if (source == &skewParam)
    {
        generator->skew = skewParam.getParamValue() / 100.0f;
        generator->triggerRefresh();
    }
    else if (source == &phaseParam)
    {
        // The generator's ramps belong to the audio thread, which takes the new phase next block.
        requestedPhaseAngle.store (phaseParam.getParamValue() / 180.0f * juce::MathConstants<float>::pi, std::memory_order_release);
    }
}

//==============================================================================
void WaveGenMod::saveScene (juce::ValueTree tree)
{
    for (auto* p : { &freqParam, &ampParam, &skewParam, &phaseParam, &offsetParam, &rangeParam, &syncParam })
        p->saveScene (tree);

    generator->saveScene (tree);
}

void WaveGenMod::loadScene (juce::ValueTree tree)
{
    for (auto* p : { &freqParam, &ampParam, &offsetParam, &phaseParam, &skewParam, &rangeParam, &syncParam })
        p->loadScene (tree);

    // The generator takes its keys from a "WaveGenProcessor" child when there is one.
    generator->loadScene (tree);
    calculateAngleDelta();
}

void WaveGenMod::linkControls (const ObjectWithParamArray& effect, int firstIndex, bool takeName)
{
    MidiParam* const sources[] { &freqParam, &ampParam, &skewParam, &phaseParam };
    for (int i = 0; i < 4; ++i)
        if (auto* control = effect.getControlParameter (firstIndex + i); control->getParam() != sources[i]->getParam())
            control->linkToParam (sources[i], takeName, true);
}
