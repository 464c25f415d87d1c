/*
 * Keeps one cycle of a wave as a table, reads it at a phase angle and turns it into panned audio.
 * Changing a shape setting only stores it and queues a render; the worker later calls refreshWave,
 * so a read soon after a change may still get the old wave. Pitch runs from setCurrentFreq through
 * actualAngleDelta to renderWave, which adds it to currentAngle for each sample. renderWave and
 * mixTo both set their targets through updateGainTargets and advance the same two gains, so using
 * both for one block moves the ramps twice.
 */
#include "WaveGenerator.h"

#include "framework/TreeValues.h"

#include <cmath>

namespace
{

    const juce::Identifier childOfAudioRateLfo { "WaveGenProcessor" };
    const juce::Identifier waveTypeId { "waveType" };
    const juce::Identifier masterPitchOffsetId { "masterPitchOffset" };
    const juce::Identifier volumeId { "volume" };
    const juce::Identifier panId { "pan" };
    const juce::Identifier skewId { "skew" };
    const juce::Identifier blepOvertoneDepthId { "blepOvertoneDepth" };
    const juce::Identifier phaseAngleTargetId { "phaseAngleTarget" };
    const juce::Identifier stereoId { "stereo" };
    const juce::Identifier hardSyncId { "hardSync" };
    const juce::Identifier toneOffsetId { "toneOffset" };


    int readWaveType (const juce::ValueTree& tree)
    {
        // Missing means the sine; anything that is not one of the six types has no table.
        const double read = tree.getProperty (waveTypeId, static_cast<int> (WaveGenerator::sine));

        // 3.0 gives the triangle, while 2.5, 7 and NaN fail the test and end as the square.
        if (read >= 0.0 && read < WaveGenerator::numWaveTypes && read == std::floor (read))
            return static_cast<int> (read);

        return WaveGenerator::defaultWaveType;
    }

    /** The pan law of the audio-rate outputs: 0 dB per side at the centre; levels at or below
        -100 dB are silence. */
    float panGain (float panToThisSide) noexcept
    {
        // A side's share of 0.5 gives 6 - 6 = 0 dB and 0.99 gives about +3 dB. The level falls
        // steeply towards 0: below a share of about 0.028 it passes -100 dB and the gain is
        // exactly 0.
        return juce::Decibels::decibelsToGain (6.0f - 3.0f / panToThisSide, -100.0f);
    }

    float semitones (float ratio) noexcept
    {
        return 12.0f * std::log2 (ratio);
    }

    float wrapAngle (float angle) noexcept
    {
        // fmod keeps the sign of its first argument, so a negative angle stays negative;
        // resetPitch adds a full turn first for that reason.
        return std::fmod (angle, juce::MathConstants<float>::twoPi);
    }

    /** The value of a table of n at an angle in 0..2π (scale: n / 2π), linearly interpolated. */
    inline float valueInCycle (const float* table, size_t n, float scale, float angle) noexcept
    {
        // With 1024 samples, π/2 lands at position 256. An angle just under 2π can round up to
        // position n, which the next test sends back to 0.
        auto p = angle * scale;
        if (! (p >= 0.0f && p < static_cast<float> (n)))   // outside one cycle, or NaN
            p = 0.0f;

        const auto i = std::min (static_cast<size_t> (p), n - 1);
        const auto f = p - static_cast<float> (i);
        const auto a = table[i];
        // The last sample blends towards the first, because the table is one closed period.
        const auto b = table[i + 1 < n ? i + 1 : 0];
        return a + f * (b - a);
    }

    /** valueInCycle for a run of angles (out may be the same array); zeros from no table. */
    inline void valuesInCycle (const std::vector<float>& table, const float* angles, float* out, int count) noexcept
    {
        const auto n = table.size();
        if (n == 0)
        {
            std::fill (out, out + count, 0.0f);
            return;
        }

        const auto scale = static_cast<float> (n) / juce::MathConstants<float>::twoPi;

        for (int k = 0; k < count; ++k)
            out[k] = valueInCycle (table.data(), n, scale, angles[k]);
    }
}

//==============================================================================
WaveGenerator::WaveGenerator (bool bandLimitedTables)
    : renderer (*this),
      liveTable (static_cast<size_t> (renderer.getResolution()))
{
    bandLimited = bandLimitedTables;

    pitchFactor.setCurrentAndTargetValue (1.0f);

    // 2205 steps, which is 50 ms at 44100 Hz, until prepareToPlay sets lengths for the real rate.
    const auto rampSteps = static_cast<int> (std::floor (44100.0 * 0.05));
    phaseAngle.reset (rampSteps);
    pitchFactor.reset (rampSteps);
    // With zero steps a gain jumps straight to each new target; prepareToPlay gives it a ramp.
    leftGain.reset (0);
    rightGain.reset (0);

    // Only now that every member exists may the worker read them.
    renderer.requestRender();
}

// Members are destroyed in reverse order of declaration, so renderer would go last, after
// liveTable and tableLock. The renderer's own destructor calls stop again, which then finds
// nothing queued.
WaveGenerator::~WaveGenerator()
{
    // The worker reads the settings and writes the tables below; it must be gone first.
    renderer.stop();
}

//==============================================================================
float WaveGenerator::getValueAt (float angle) const noexcept
{
    return liveTable.read ([angle] (const std::vector<float>& table) noexcept
    {
        const auto n = table.size();

        if (n == 0)
            return 0.0f;

        // Worked in double and in whole turns, so large angles wrap with little extra error: -π/2
        // becomes -0.25, then 0.75, which is position 768 of 1024.
        auto position = std::fmod (static_cast<double> (angle) / juce::MathConstants<double>::twoPi, 1.0);

        if (position < 0.0)
            position += 1.0;

        if (! (position >= 0.0 && position < 1.0)) // NaN, or rounding up to the full cycle
            position = 0.0;

        const auto p = position * static_cast<double> (n);
        const auto i = std::min (static_cast<size_t> (p), n - 1);
        const auto f = static_cast<float> (p - static_cast<double> (i));

        const auto a = table[i];
        const auto b = table[(i + 1) % n];
        return a + f * (b - a);
    });
}

void WaveGenerator::refreshWave()
{
    // The renderer's publish already holds this lock when it calls here; juce::CriticalSection is
    // re-entrant, so taking it again does not deadlock.
    const juce::ScopedLock sl (tableLock);

    // waveType is public and can be set to any number, so it is checked before it serves as an
    // index.
    const auto selected = [] (int type) { return isValidWaveType (type) ? type : defaultWaveType; };
    const auto& first = renderer.waveTables[static_cast<size_t> (selected (waveType.load()))];

    liveTable.publish ([&] (std::vector<float>& table)
    {
        if (mixAmount == 0.0f)
        {
            table = first; // reuses the storage while the resolution stays
        }
        else
        {
            const auto& second = renderer.waveTables[static_cast<size_t> (selected (secondWaveType))];
            // The shorter length bounds the loop, so neither source is read past its end.
            table.resize (std::min (first.size(), second.size()));

            for (size_t i = 0; i < table.size(); ++i)
                table[i] = first[i] + mixAmount * (second[i] - first[i]);
        }
    });

    // The message is delivered later on the message thread, so sending it from the worker does not
    // run listeners here.
    sendChangeMessage();
}

void WaveGenerator::triggerRefresh()
{
    renderer.requestRender();
}

void WaveGenerator::setBlepOvertoneDepth (float depth)
{
    if (! std::isfinite (depth))
        return;

    blepOvertoneDepth = depth;
    triggerRefresh();
}

void WaveGenerator::prepareToPlay (float newSampleRate)
{
    sampleRate = newSampleRate;

    // 48000 Hz gives 2400 steps for 50 ms and 4800 for 100 ms.
    const auto steps = [newSampleRate] (double seconds) { return static_cast<int> (std::floor (newSampleRate * seconds)); };
    phaseAngle.reset (steps (0.05));
    pitchFactor.reset (steps (0.1));
    leftGain.reset (steps (0.1));
    rightGain.reset (steps (0.1));
}

void WaveGenerator::setCurrentFreq (float angleIncrement) noexcept
{
    // The base increment leaves the tone offset out, while toneRatio includes it. With a pitch
    // offset of 1 and a tone offset of 12 semitones, an increment of 0.05 gives a base of 0.05 and
    // an angleDelta of 0.1.
    baseAngleDelta = masterPitchOffset * angleIncrement;
    angleDelta = toneRatio * angleIncrement;
    // pitchFactor is read here but not advanced, so the product holds the factor of this moment.
    actualAngleDelta = angleDelta * pitchFactor.getCurrentValue();
}

void WaveGenerator::getValuesAt (const float* angles, float* out, int count) const noexcept
{
    liveTable.read ([angles, out, count] (const std::vector<float>& table) noexcept { valuesInCycle (table, angles, out, count); });
}

void WaveGenerator::getValuesAt (const float* angles, float* out, int count, LiveWaveTable::Copy& copy) const noexcept
{
    liveTable.read (copy, [angles, out, count] (const std::vector<float>& table) noexcept { valuesInCycle (table, angles, out, count); });
}

float WaveGenerator::getValueInCycleAt (float angle, LiveWaveTable::Copy& copy) const noexcept
{
    return liveTable.read (copy, [angle] (const std::vector<float>& table) noexcept
    {
        const auto n = table.size();
        return n == 0 ? 0.0f : valueInCycle (table.data(), n, static_cast<float> (n) / juce::MathConstants<float>::twoPi, angle);
    });
}

float WaveGenerator::skewAngle (float angle) const noexcept
{
    return WaveRenderer::skewAngle (angle, skew);
}

//==============================================================================
void WaveGenerator::loadScene (juce::ValueTree tree)
{
    if (auto child = tree.getChildWithName (childOfAudioRateLfo); child.isValid())
        tree = child;

    waveType = readWaveType (tree);

    // A pitch factor must be positive: its logarithm carries the tone offset.
    const auto pitch = readFiniteFloat (tree, masterPitchOffsetId, 1.0f);
    masterPitchOffset = pitch > 0.0f ? pitch : 1.0f;

    // Volume, pan and skew pass their present values as fallbacks, whereas the pitch offset and
    // the overtone depth fall back to constants.
    volume = readFiniteFloat (tree, volumeId, volume);
    pan = readFiniteFloat (tree, panId, pan);
    skew = readFiniteFloat (tree, skewId, skew);
    blepOvertoneDepth = readFiniteFloat (tree, blepOvertoneDepthId, 64.0f);
    phaseAngle.setTargetValue (readFiniteFloat (tree, phaseAngleTargetId, phaseAngle.getTargetValue()));
    stereo = static_cast<bool> (tree.getProperty (stereoId, false));
    hardSync = true;

    // An offset too large for a float ratio counts as none rather than an infinite pitch.
    const auto ratio = std::exp2 ((readFiniteFloat (tree, toneOffsetId, 0.0f) + semitones (masterPitchOffset)) / 12.0f);
    // Falling back to masterPitchOffset means an offset of zero semitones: the renderer divides
    // the two and packs exactly one cycle into the table.
    toneRatio = std::isfinite (ratio) && ratio > 0.0f ? ratio : masterPitchOffset.load();

    triggerRefresh();
    // This announces the settings; refreshWave sends its own message once the new table is
    // published.
    sendChangeMessage();
}

void WaveGenerator::saveScene (juce::ValueTree tree) const
{
    tree.setProperty (waveTypeId, waveType.load(), nullptr);
    tree.setProperty (masterPitchOffsetId, masterPitchOffset.load(), nullptr);
    tree.setProperty (volumeId, volume.load(), nullptr);
    tree.setProperty (panId, pan.load(), nullptr);
    tree.setProperty (skewId, skew.load(), nullptr);
    tree.setProperty (blepOvertoneDepthId, blepOvertoneDepth.load(), nullptr);
    tree.setProperty (phaseAngleTargetId, phaseAngle.getTargetValue(), nullptr);
    tree.setProperty (stereoId, stereo.load(), nullptr);
    tree.setProperty (hardSyncId, hardSync.load(), nullptr);
    // The offset is recovered from the two ratios: a toneRatio of 4 with a pitch offset of 2 gives
    // 24 - 12 = 12 semitones.
    tree.setProperty (toneOffsetId, semitones (toneRatio) - semitones (masterPitchOffset), nullptr);
}

//==============================================================================
void WaveGenerator::updateGainTargets() noexcept
{
    // panGain divides by each side's share, so neither may reach 0. The limited value is stored
    // back, and at 0.01 the left gain is about 1.41 and the right one 0.
    pan = juce::jlimit (0.01f, 0.99f, pan.load());

    const auto level = volume.load();
    const auto panPosition = pan.load();
    leftGain.setTargetValue (level * panGain (1.0f - panPosition));
    rightGain.setTargetValue (level * panGain (panPosition));
}

void WaveGenerator::renderWave (juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.getNumChannels() == 0)
        return;

    updateGainTargets();

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    const auto rightSign = stereo ? -1.0f : 1.0f;
    const auto delta = actualAngleDelta.load();
    auto angle = currentAngle.load();

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto v = getValueAt (angle);
        left[i] = v * leftGain.getNextValue();
        // Computed even without a second channel, so that rightGain keeps step with leftGain.
        const auto r = rightSign * v * rightGain.getNextValue();

        if (right != nullptr)
            right[i] = r;

        // The added turn keeps the sum positive for a small negative delta: 0.1 - 0.3 becomes
        // about 6.08 instead of -0.2.
        angle = std::fmod (angle + delta + juce::MathConstants<float>::twoPi, juce::MathConstants<float>::twoPi);
    }

    currentAngle = angle;
}

void WaveGenerator::mixTo (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination) noexcept
{
    if (volume == 0.0f || source.getNumChannels() == 0)
        return;

    updateGainTargets();

    const auto n = std::min (source.getNumSamples(), destination.getNumSamples());
    const auto* input = source.getReadPointer (0);

    // The start must be read before skip, which advances the gain by n steps and returns where it
    // ends. Halfway through no ramp, a 480-sample block of a 4800-step rise from 0 to 1 goes from
    // 0 to 0.1.
    const auto leftStart = leftGain.getCurrentValue();
    const auto leftEnd = leftGain.skip (n);
    const auto rightStart = rightGain.getCurrentValue();
    const auto rightEnd = rightGain.skip (n);
    const auto rightSign = stereo ? -1.0f : 1.0f;

    if (destination.getNumChannels() > 0)
        destination.addFromWithRamp (0, 0, input, n, leftStart, leftEnd);

    if (destination.getNumChannels() > 1)
        destination.addFromWithRamp (1, 0, input, n, rightSign * rightStart, rightSign * rightEnd);
}

// No table of a or b is read: this generator takes their wave types and draws its own tables with
// the blended settings. An amount of 0.25 between volumes 0.4 and 0.8 gives 0.5.
void WaveGenerator::interpolateFrom (const WaveGenerator& a, const WaveGenerator& b, float amount)
{
    const auto lerp = [amount] (float from, float to) { return from + amount * (to - from); };

    volume = lerp (a.volume, b.volume);
    pan = lerp (a.pan, b.pan);
    skew = lerp (a.skew, b.skew);
    offset = lerp (a.offset, b.offset);
    masterPitchOffset = lerp (a.masterPitchOffset, b.masterPitchOffset);
    blepOvertoneDepth = lerp (a.blepOvertoneDepth, b.blepOvertoneDepth);
    baseAngleDelta = lerp (a.baseAngleDelta, b.baseAngleDelta);

    {
        // The amount and both types change under one lock, so refreshWave cannot mix with a new
        // amount and an old type.
        const juce::ScopedLock sl (tableLock);
        mixAmount = amount;
        waveType = a.waveType.load();
        secondWaveType = b.waveType.load();
    }

    triggerRefresh();
}

float WaveGenerator::getCurrentValue() const noexcept
{
    const auto v = getValueAt (skewAngle (currentAngle));
    // An offset of 1 maps a wave of -1 to 1 onto 0 to 1 before the volume; an offset of 0 gives
    // -0.5 to 0.5.
    return (v + offset) * 0.5f * volume;
}

void WaveGenerator::moveAngleForward (float delta) noexcept
{
    currentAngle = wrapAngle (currentAngle + delta);
}

void WaveGenerator::resetPitch() noexcept
{
    const auto target = phaseAngle.getTargetValue();
    // A target of -π/2 starts at 3π/2.
    currentAngle = wrapAngle (target + juce::MathConstants<float>::twoPi);
    phaseAngle.setCurrentAndTargetValue (target);
    pitchFactor.setCurrentAndTargetValue (1.0f);
    // Gains restart from silence, so the next block fades in once ramps have a length.
    leftGain.setCurrentAndTargetValue (0.0f);
    rightGain.setCurrentAndTargetValue (0.0f);
}

// Unlike resetPitch, this leaves pitchFactor alone and stores the target unwrapped; getValueAt
// wraps it when reading.
void WaveGenerator::clear() noexcept
{
    const auto target = phaseAngle.getTargetValue();
    currentAngle = target;
    phaseAngle.setCurrentAndTargetValue (target);
    leftGain.setCurrentAndTargetValue (0.0f);
    rightGain.setCurrentAndTargetValue (0.0f);
}

bool WaveGenerator::isMute() const noexcept
{
    // Zero volume alone is not enough, since a gain may still be ramping down.
    return volume == 0.0f && leftGain.getCurrentValue() == 0.0f && rightGain.getCurrentValue() == 0.0f;
}

float WaveGenerator::getWaveLengthSamples() const noexcept
{
    // An angleDelta of 0.1 gives about 62.8 samples, and 0 gives infinity. pitchFactor is not
    // counted.
    return juce::MathConstants<float>::twoPi / angleDelta;
}

float WaveGenerator::getCurrentPitchActual() const noexcept
{
    // At 44100 Hz an increment of 0.1 is about 702 Hz.
    return sampleRate * actualAngleDelta / juce::MathConstants<float>::twoPi;
}

float WaveGenerator::getCurrentPitchBase() const noexcept
{
    return sampleRate * baseAngleDelta / juce::MathConstants<float>::twoPi;
}

float WaveGenerator::getCurrentBaseAngleChange() const noexcept
{
    // Includes the pitch factor of this moment but not the tone offset.
    return baseAngleDelta * pitchFactor.getCurrentValue();
}
