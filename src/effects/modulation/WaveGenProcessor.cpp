/*
 * Generates a two-channel control wave whose rate can follow the host's tempo and metre. The unit
 * of the rate parameter decides how its value becomes hertz, then radians per sample; a running
 * phase adds these up, the generator turns the angles into the wave, and ramped amplitudes scale
 * it. Rate, level and phase offset are read afresh for each block, whereas skew, tone and pitch
 * reach the generator through change callbacks. An owner either renders whole blocks or steps the
 * phase and takes a single value; both move the same running phase. Preparation sets the ramps and
 * buffers and comes before rendering.
 */
#include "WaveGenProcessor.h"

#include "BlockView.h"

#include "framework/Tolerance.h"

#include <cmath>

namespace
{
    constexpr auto piDouble = juce::MathConstants<double>::pi;
    constexpr auto twoPiDouble = juce::MathConstants<double>::twoPi;

    constexpr int lfoPluginId = 9;
    // Ramp time for rate, phase offset and level alike: 2400 samples at 48 kHz.
    constexpr double rampSeconds = 0.05;

    // Slower than one cycle in 256 seconds nobody hears a measure-locked LFO move.
    constexpr float slowestMeasureRateHz = 1.0f / 256.0f;
    constexpr float slowestRateHz = 0.001f;
    constexpr float fastestRateHz = 20000.0f;

    const juce::Identifier sceneChildId { "WaveGenProcessor" };

    float wrapLfoAngle (float angle) noexcept
    {
        // fmod keeps the sign of its argument, so -π/2 comes back negative and is lifted to 3π/2.
        angle = std::fmod (angle, juce::MathConstants<float>::twoPi);
        return angle < 0.0f ? angle + juce::MathConstants<float>::twoPi : angle;
    }

    /** Builds a parameter on 0..1 and gives it its range (which also becomes its maximum). */
    MidiParam* addRanged (InternalPlugin& p, const char* name, float lo, float hi, const juce::String& units)
    {
        auto* param = p.addParam (name, juce::NormalisableRange<float> (0.0f, 1.0f));
        param->setRange (lo, hi);
        param->setUnits (units);
        return param;
    }

    // Filled in by getRateHz(). The second field is the length a measure would have at one beat
    // per minute, so bpm divided by it gives measures per second: 120 / (60 × 4) = 0.5.
    struct TempoAndMetre
    {
        double bpm = 120.0;
        double secondsPerMeasure = 2.0;  // 60 × beats per measure, or 240 without a metre
    };
}

WaveGenProcessor::WaveGenProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
      generator (new WaveGenerator())
{
    pluginId = lfoPluginId;
    enabledParam.setParamValue (1.0f);

    generator->waveType = WaveGenerator::sine;
    generator->triggerRefresh();
    waveBuffer.clear();

    auto* freqParam = addRanged (*this, "Freq", 0.1f, 10.0f, "Hz");
    freqParam->setSkewFactor (0.5);
    freqParam->setParamValue (1.0f);
    freqParam->setDefaultValue (0.5f, true);
    // A quarter measure at mid travel: ln 0.5 / ln ((1/4 - 1/64) / (2 - 1/64)).
    freqParam->setQProps (QuantizeBeat, { 1.0f / 64.0f, 2.0f, 0.0f, 0.32452f }, 0, false);

    auto* ampParam = addRanged (*this, "Amp", 0.0f, 100.0f, "%");
    ampParam->setParamValue (100.0f);
    ampParam->setDefaultValue (0.9f, true);

    auto* skewParam = addRanged (*this, "Warp", -100.0f, 100.0f, "%");
    skewParam->setName ("Skew");
    skewParam->setParamValue (0.0f);
    skewParam->setDefaultValue (0.5f, true);

    auto* phaseParam = addRanged (*this, "Phase", -180.0f, 180.0f, juce::String::fromUTF8 ("\xc2\xb0"));
    phaseParam->getParam()->setIntegerOnly (true);
    phaseParam->setParamValue (0.0f);
    phaseParam->setDefaultValue (0.5f, true);

    auto* toneParam = addRanged (*this, "Tone", 0.0f, 24.0f, {});
    toneParam->getParam()->setIntegerOnly (true);
    toneParam->setParamValue (0.0f);
    toneParam->setDefaultValue (0.0f, true);

    // No value of its own: the range clamps it to its lowest, 4.
    auto* toneDepthParam = addRanged (*this, "Tone Depth", 4.0f, 128.0f, {});
    toneDepthParam->getParam()->setIntegerOnly (true);
    toneDepthParam->setSkewFactor (0.5);
    toneDepthParam->setDefaultValue (0.5f, true);

    auto* pitchParam = addRanged (*this, "Pitch Offset", -24.0f, 24.0f, "semis");
    pitchParam->getParam()->setIntegerOnly (true);
    pitchParam->setParamValue (0.0f);
    pitchParam->setDefaultValue (0.5f, true);

    // Listening starts only after the values above are set, so the units are worked out by the
    // direct call that follows.
    for (int i = 0; i < getNumParams(); ++i)
        getControlParameter (i)->addChangeListener (this);

    refreshUnits();
    initParams();
}

WaveGenProcessor::~WaveGenProcessor()
{
    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = getControlParameter (i))
            p->removeChangeListener (this);
}

//==============================================================================
void WaveGenProcessor::refreshUnits()
{
    // Beat quantising outranks the unit text: a rate labelled "Hz" but locked to the grid is still
    // read in measures.
    const auto units = freq().getUnits();

    if (freq().getParam() != nullptr && freq().getParam()->isQuantizingBeat())
        rateUnits = RateUnits::measures;
    else if (units == "meas")           rateUnits = RateUnits::measures;
    else if (units == "Hz")             rateUnits = RateUnits::hertz;
    else if (units == "sec")            rateUnits = RateUnits::seconds;
    else if (units == "ms")             rateUnits = RateUnits::milliseconds;
    else if (units == "semis")          rateUnits = RateUnits::semitones;
    else                                rateUnits = RateUnits::unknown;

    // Both results are kept in members, so that rendering has no strings to compare. They go stale
    // when units change, which is why the parameter callback, scene loading and preparation all
    // come back here.
    ampInDecibels = amp().getUnits() == "dB";

    // Units the LFO cannot read become measures at mid travel. Units are text the views
    // show, so only the message thread rewrites them; meanwhile the rate is half a measure.
    if (rateUnits == RateUnits::unknown && juce::MessageManager::existsAndIsCurrentThread())
    {
        freq().setUnits ("meas");
        freq().updateValue (0.5f, false, 0.0);
        rateUnits = RateUnits::measures;
    }
}

//==============================================================================
void WaveGenProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    if (waveBuffer.getNumChannels() != 2 || waveBuffer.getNumSamples() != blockSize)
        waveBuffer.setSize (2, blockSize);
    waveBuffer.clear();

    // One allocation holds the angles of both channels, hence twice the block size. It only ever
    // grows.
    if (angleCapacity < 2 * blockSize)
    {
        angles.allocate ((size_t) (2 * blockSize), true);
        angleCapacity = 2 * blockSize;
    }

    // Gives this processor its own sample rate, which calculateAngleDelta() divides by.
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    generator->prepareToPlay ((float) sampleRate);

    // reset() also ends a ramp still under way at its target, so playback starts with settled
    // values.
    angleIncrement.reset (sampleRate, rampSeconds);
    phaseOffset.reset (sampleRate, rampSeconds);
    for (auto& a : amplitude)
        a.reset (sampleRate, rampSeconds);

    refreshUnits();
}

// The returned buffer is the member itself: its first numSamples frames hold the new wave, and the
// next render overwrites them.
const juce::AudioBuffer<float>& WaveGenProcessor::renderBlock (int numSamples, juce::MidiBuffer& midi)
{
    // From silence: what passes the framework's stages beside the wave (its fade-in from the
    // dry signal) is then nothing, not whatever an earlier block left in the buffer.
    auto block = blockView (waveBuffer, numSamples);
    block.clear();
    processBlock (block, midi);
    return waveBuffer;
}

void WaveGenProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();
    if (n <= 0 || buffer.getNumChannels() == 0)
        return;

    // Straight into the block when it has both channels: the block may be one segment of the
    // wave buffer itself (renderBlock), whose other frames must stay as they are.
    if (buffer.getNumChannels() >= 2)
    {
        buildWaveform (buffer.getWritePointer (0), buffer.getWritePointer (1), n);
        return;
    }

    // A mono block still needs room for the second channel, so the wave is built aside and only
    // its left channel is copied out.
    if (waveBuffer.getNumSamples() < n)
        waveBuffer.setSize (2, n);

    buildWaveform (waveBuffer.getWritePointer (0), waveBuffer.getWritePointer (1), n);
    buffer.copyFrom (0, 0, waveBuffer, 0, 0, n);
}

//==============================================================================
void WaveGenProcessor::buildWaveform (float* left, float* right, int n)
{
    if (n <= 0)
        return;

    // Recomputed for every block, so a moved rate parameter or a new metre takes effect without
    // any callback.
    calculateAngleDelta();

    const auto position = sharedData->playHead.getPosition();
    const auto bpm = position.hasValue() ? position->getBpm() : juce::Optional<double>();
    const auto tempo = (float) bpm.orFallback (120.0);

    if (tempo != lastTempo)
    {
        calculateAngleDelta();
        lastTempo = tempo;
    }

    const auto playing = position.hasValue() && position->getIsPlaying();
    // Only the step from stopped to playing realigns the phase with the bar. While the transport
    // keeps running, the phase runs on by itself.
    if (playing != wasPlaying)
    {
        if (playing)
            syncToPlayCurrentPosition (*position);
        wasPlaying = playing;
    }

    // Reached only by a block longer than any before. The old angles need not survive, as the loop
    // below writes all 2n of them.
    if (angleCapacity < 2 * n)
    {
        angles.allocate ((size_t) (2 * n), true);
        angleCapacity = 2 * n;
    }

    float level = 0.0f;
    if (ampInDecibels)
    {
        const auto db = amp().getParamValue();
        // -20 dB gives 0.1, and anything at or below -100 dB is full silence. Levels above 0 dB
        // are cut to 1 by the limit that follows.
        level = db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
    }
    else
    {
        level = amp().getValue();
    }
    level = juce::jlimit (0.0f, 1.0f, level);

    // Degrees to radians: 90 becomes π/2.
    setTargetTolerant (phaseOffset, getControlParameter (phaseIndex)->getParamValue() * juce::MathConstants<float>::pi / 180.0f);
    for (auto& a : amplitude)
        setTargetTolerant (a, level);

    const auto stereo = generator->stereo.load();
    auto* leftAngles = angles.get();
    auto* rightAngles = angles.get() + n;

    // The phase runs on in double precision: a float sum of small increments drifts by whole
    // degrees over a few seconds.
    for (int i = 0; i < n; ++i)
    {
        // The offset goes down to -π, so one full turn is added to keep the argument of fmod from
        // going negative: an offset of -π/2 at phase 0 gives 3π/2.
        const auto angle = std::fmod ((double) phaseOffset.getNextValue() + currentAngle + twoPiDouble, twoPiDouble);
        leftAngles[i] = (float) angle;
        // In stereo the right channel runs a quarter cycle ahead, folded back into one turn.
        rightAngles[i] = stereo ? (float) std::fmod (angle + 0.5 * piDouble, twoPiDouble) : (float) angle;
        // Only the increment accumulates. The phase offset is added afresh for each sample, so
        // setting it back to 0 returns the wave to where it would have been.
        currentAngle = std::fmod ((double) angleIncrement.getNextValue() + currentAngle, twoPiDouble);
    }

    generator->getValuesAt (leftAngles, left, n);

    if (stereo)
        generator->getValuesAt (rightAngles, right, n);
    else
        juce::FloatVectorOperations::copy (right, left, n);

    for (int i = 0; i < n; ++i)
    {
        // Each channel has its own ramp, because getNextValue() moves a ramp on by one sample per
        // call; a shared one would run at double speed.
        left[i] *= amplitude[0].getNextValue();
        right[i] *= amplitude[1].getNextValue();
    }

    // Hands the running phase to the generator, without the phase offset.
    generator->setCurrentAngle ((float) currentAngle);
}

float WaveGenProcessor::getRateHz() const noexcept
{
    const auto v = freq().getParamValue();

    const auto metre = [this]
    {
        TempoAndMetre t;
        const auto position = sharedData->playHead.getPosition();
        const auto bpm = position.hasValue() ? position->getBpm().orFallback (0.0) : 0.0;
        // A tempo that is missing or zero counts as 120, and a missing metre as four beats.
        t.bpm = bpm != 0.0 ? bpm : 120.0;
        const auto beats = sharedData->playHead.getBeatsPerMeasure();
        t.secondsPerMeasure = beats != 0 ? 60.0 * beats : 240.0;
        return t;
    };

    switch (rateUnits.load())
    {
        case RateUnits::measures:
        {
            // A value of zero leaves here too, so the division below never meets it.
            if (v < slowestMeasureRateHz)
                return slowestMeasureRateHz;
            const auto t = metre();
            // v is the number of measures per cycle. At 120 bpm in four beats, a quarter measure
            // gives 120 / 240 / 0.25 = 2 Hz.
            return (float) (t.bpm / t.secondsPerMeasure / (double) v);
        }
        case RateUnits::hertz:
        case RateUnits::seconds:        return v;
        case RateUnits::milliseconds:   return v / 1000.0f;
        case RateUnits::semitones:
        {
            // A small range is an offset from middle C, a wide one a MIDI note number.
            const auto& range = freq().getCurrentRange();
            const auto note = range.start <= 0.0f && range.end <= 24.0f ? v + 60.0f : v;
            // In a small range a value of 9 becomes note 69, which is 440 Hz. The cast drops
            // fractions of a semitone.
            return (float) juce::MidiMessage::getMidiNoteInHertz ((int) note);
        }
        case RateUnits::unknown:
        default:
        {
            const auto t = metre();
            // One cycle per half measure, 1 Hz at 120 bpm in four beats.
            return (float) (2.0 * t.bpm / t.secondsPerMeasure);
        }
    }
}

void WaveGenProcessor::calculateAngleDelta()
{
    // Without a sample rate, or with a rate that is not a number, the previous increment stays in
    // force.
    if (sharedData->getSampleRate() == 0.0)
        return;

    const auto f = getRateHz();
    if (std::isnan (f))
        return;

    const auto rate = getSampleRate() > 0.0 ? (float) getSampleRate() : 44100.0f;
    // 1 Hz at 48 kHz gives about 0.000131 radians per sample. The limits apply to the frequency in
    // hertz, whatever unit it came from.
    const auto increment = juce::jlimit (slowestRateHz, fastestRateHz, f) / rate * juce::MathConstants<float>::twoPi;

    // The wave glides to the new increment over the ramp, while the generator is given it at once.
    setTargetTolerant (angleIncrement, increment);
    generator->setCurrentFreq (increment);
}

void WaveGenProcessor::syncToPlayCurrentPosition (const juce::AudioPlayHead::PositionInfo& position)
{
    // Only a rate in measures has a place in the bar to line up with; in other units the phase
    // runs on through a transport start.
    if (! position.getIsPlaying() || rateUnits.load() != RateUnits::measures)
        return;

    const auto bpm = position.getBpm();
    const auto signature = position.getTimeSignature();

    double fraction = 0.0;
    if (! (bpm.hasValue() && *bpm == 0.0))
    {
        const auto beats = signature.hasValue() ? juce::jlimit (2, 20, signature->numerator) : 2;
        const auto quarters = position.getPpqPosition().orFallback (0.0);
        // Position within the bar as a fraction: 5 quarters into a four-beat metre give 1/4.
        // Negative positions, as in a pre-roll, are limited to 0.
        fraction = juce::jlimit (0.0, 1.0, std::fmod (quarters, (double) beats) / beats);
        if (fraction == 1.0)
            fraction = 0.0;
    }

    const auto measureSeconds = signature.hasValue() ? signature->numerator * 60.0 : 0.0;
    // In four beats at 120 bpm and 48 kHz, a quarter of the bar is 0.25 × 240 × 48000 / 120 =
    // 24000 samples. Without a time signature the product is 0, so the position adds nothing to
    // the phase.
    const auto samplesIntoBar = fraction * measureSeconds * sharedData->getSampleRate() / bpm.orFallback (120.0);

    currentAngle = wrapLfoAngle ((float) (generator->angleDelta.load() * samplesIntoBar) + generator->phaseAngle.getTargetValue());
}

// Moves the phase on by numSamples in one step and returns the generator's value there, with
// neither the amplitude nor the phase ramp of this class applied. The call changes state: using it
// as well as renderBlock() for the same stretch of time would advance the LFO twice.
float WaveGenProcessor::getValueAfter (int numSamples)
{
    const auto position = sharedData->playHead.getPosition();
    const auto tempo = (float) (position.hasValue() ? position->getBpm().orFallback (120.0) : 120.0);
    if (tempo != lastTempo)
    {
        calculateAngleDelta();
        lastTempo = tempo;
    }

    currentAngle = wrapLfoAngle ((float) currentAngle + (float) numSamples * generator->baseAngleDelta.load());
    return generator->getValueAt ((float) currentAngle);
}

void WaveGenProcessor::setBWLimited (bool bandLimited)
{
    generator->bandLimited = bandLimited;
    // The refresh also brings in a wave type set just before, which effects rely on when they set
    // the type and then call this.
    generator->triggerRefresh();
}

//==============================================================================
void WaveGenProcessor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    InternalPlugin::changeListenerCallback (source);

    for (int i = 0; i < getNumParams(); ++i)
        if (source == getControlParameter (i))
            applyParameterChange (i);
}

void WaveGenProcessor::applyParameterChange (int index)
{
    const auto value = getControlParameter (index)->getParamValue();
    auto& g = *generator;

    switch (index)
    {
        // The values themselves are not passed on, since rendering reads them for each block. Only
        // the units may need another look.
        case freqIndex:
        case ampIndex:
            refreshUnits();
            break;

        case skewIndex:
            // -100 to 100 % becomes -1 to 1.
            g.skew = value / 100.0f;
            g.triggerRefresh();
            break;

        case phaseIndex:
            g.phaseAngle.setTargetValue (value * juce::MathConstants<float>::pi / 180.0f);
            break;

        case toneIndex:
            // Any change of this parameter turns hard sync on, a change to 0 included.
            g.hardSync = true;
            // The tone's ratio includes the pitch offset: 12 semitones give twice the master
            // pitch.
            g.toneRatio = g.masterPitchOffset.load() * std::exp2 (value / 12.0f);
            g.triggerRefresh();
            break;

        case toneDepthIndex:
            g.setBlepOvertoneDepth (value);
            break;

        case pitchOffsetIndex:
        {
            // The tone keeps its interval above the pitch.
            const auto pitch = std::exp2 (value / 12.0f);
            const auto oldPitch = g.masterPitchOffset.load();
            // Dividing by the old pitch isolates the interval, so it must happen before the new
            // pitch is stored. With the tone an octave up, raising the pitch from 1 to 2 takes the
            // ratio from 2 to 2 × 2 / 1 = 4. An old pitch of zero counts as no interval.
            g.toneRatio = pitch * (oldPitch > 0.0f ? g.toneRatio.load() / oldPitch : 1.0f);
            g.masterPitchOffset = pitch;
            g.triggerRefresh();
            break;
        }

        default:
            break;
    }
}

//==============================================================================
void WaveGenProcessor::loadScene (juce::ValueTree tree)
{
    // A scene without this child gets an empty one added to the caller's tree, and the generator
    // then loads from that.
    generator->loadScene (tree.getOrCreateChildWithName (sceneChildId, nullptr));
    // The units are worked out again before listeners are told, so they find the rate already read
    // in its current unit.
    refreshUnits();
    sendChangeMessage();
}

void WaveGenProcessor::saveScene (juce::ValueTree tree)
{
    // Uses the child that loadScene() looks for. An existing one is reused, so saving twice does
    // not add a second.
    generator->saveScene (tree.getOrCreateChildWithName (sceneChildId, nullptr));
}
