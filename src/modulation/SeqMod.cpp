/*
 * Keeps a looping 128-slot table of modulation values and plays it back as one output per sample.
 * Key slots hold what was drawn or recorded, and rebuildLocked recalculates the slots between them
 * whenever a key or a shaping parameter changes. For each block processAutomation takes one clock
 * reading, turns the state's sample count or the song position into a cycle position, and reads
 * the table there. While recording, the block's end position then selects the key that receives
 * the parameter's offset. Drawing, recording, loading and playback share the table and the last
 * written key, so both are touched only under tableLock.
 */
#include "SeqMod.h"


#include "ModulatorSetup.h"

#include <cmath>

namespace
{
    constexpr int n = SeqMod::tableSize;

    // A position this close below a step's start counts as that step: positions arrive as
    // floats, and a key written at a step's start must not land on the step before.
    constexpr double stepTolerance = 1.0e-5;

    // Keeps the cycle length above 0, since makeClock divides by it and takes a remainder with it.
    constexpr float shortestCycleMeasures = 1.0f / 64.0f;

    // The numbers follow the order of the texts given to shapeParam, from 1; linear has no case of
    // its own in rebuildLocked and takes the default branch.
    enum Shape { linear = 1, bezier, quad, exponential };
    enum Dest { next = 1, previous, maximum, minimum, zero };

    // Runs from 0 at t = 0 to 1 at t = 1 for any k, which sets only the bend between: k = 0.5
    // gives the straight line t.
    inline float quadraticBend (float t, float k) noexcept
    {
        return t * t + 2.0f * k * (t - t * t);
    }
}

SeqMod::SeqMod()
{
    modType = STEP_SEQUENCE;

    // The value is set before the skew: through the skewed range 16 comes back as 15.999999,
    // which an integer-only value would keep as 15.
    setUpModParam (stepsParam, 4.0f, 64.0f, {});
    stepsParam.getParam()->setIntegerOnly (true);
    stepsParam.setDefaultValue (16.0f, false);
    stepsParam.setParamValue (16.0f);
    stepsParam.setSkewFactorFromMidPoint (16.0);

    setUpModParam (shapeParam, 1.0f, 4.0f, {});
    shapeParam.getParam()->setIntegerOnly (true);
    shapeParam.valueTexts = { "linear", "bezier", "quad", "exp" };
    shapeParam.setDefaultValue (1.0f, false);
    shapeParam.setParamValue (1.0f);

    setUpModParam (skewParam, -100.0f, 100.0f, "%");
    skewParam.setDefaultValue (0.0f, false);
    skewParam.setParamValue (0.0f);

    setUpModParam (destParam, 1.0f, 5.0f, {});
    destParam.getParam()->setIntegerOnly (true);
    destParam.valueTexts = { "next", "prev", "max", "min", "zero" };
    destParam.setParamValue (1.0f);

    setUpModParam (amtParam, 0.0f, 100.0f, "%");
    amtParam.setDefaultValue (100.0f, false);
    amtParam.setParamValue (100.0f);

    setUpModParam (lenParam, 0.125f, 8.0f, {});
    lenParam.setSkewFactorFromMidPoint (1.0);
    lenParam.setQProps (QuantizeBeat, lenParam.getMaxRange(), 0, false);
    lenParam.setBeatQuant (BeatQuantizations::straight);
    lenParam.setUnits ({});
    lenParam.valueTexts = { "1/8", "1/4", "1/2", "1", "2", "4", "8" };
    lenParam.valueTextsAreValues = true;
    lenParam.customPrefix = "1/";
    lenParam.setDefaultValue (1.0f, false);
    lenParam.setParamValue (1.0f);

    // These are the parameters rebuildLocked reads. The length is left out because it changes how
    // fast the table is read, not what it holds.
    listenOnMessageThread (*this, *this, { &stepsParam, &skewParam, &shapeParam, &amtParam, &destParam });
}

SeqMod::~SeqMod() = default;

std::array<MidiParam*, 8> SeqMod::loadOrder() noexcept
{
    return { &stepsParam, &shapeParam, &skewParam, &destParam, &amtParam, &rangeParam, &syncParam, &lenParam };
}

void SeqMod::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuildAutomation();
}

//==============================================================================
int SeqMod::getNumSteps() const noexcept
{
    // The lower limit of 1 keeps the divisions by the step count defined, and the upper one gives
    // every step a slot of its own.
    return juce::jlimit (1, n, (int) stepsParam.getParamValue());
}

// Steps outside the range wrap round: with 16 steps, step 16 gives slot 0 and step -1 gives slot
// 120. Step counts that do not divide 128 round down, so 5 steps have their keys at 0, 25, 51, 76
// and 102.
int SeqMod::keyOfStep (int step, int numSteps) const noexcept
{
    step = ((step % numSteps) + numSteps) % numSteps;
    return step * n / numSteps;
}

// Position 1 falls in the step after the last and so wraps to slot 0.
int SeqMod::getKeyIndexForPerc (float position) const noexcept
{
    const auto steps = getNumSteps();
    const auto step = (int) std::floor (((double) position + stepTolerance) * steps);
    return keyOfStep (step, steps);
}

//==============================================================================
void SeqMod::rebuildAutomation()
{
    const juce::ScopedLock sl (tableLock);
    rebuildLocked();
}

// The caller must hold tableLock. Keys are read and never written here, so the order of the slots
// does not matter. When the step count rises, slots that were in between become keys with the
// values they last held; when it falls, keys that are no longer keys are overwritten.
void SeqMod::rebuildLocked()
{
    const auto steps = getNumSteps();
    const auto dest = (int) destParam.getParamValue();
    const auto shape = (int) shapeParam.getParamValue();
    const auto amount = amtParam.getParamValue();
    const auto skewPercent = skewParam.getParamValue();
    const auto skewNormalised = skewParam.getValue();
    // A normalised skew of 0.5 gives 0.5, a straight line. The extremes give -0.1 and 1.1, which
    // overshoot the two ends slightly.
    const auto bendHeight = skewNormalised * 1.2f - 0.1f;

    for (int d = 0; d < n; ++d)
    {
        const auto stepIndex = d * steps / n;
        const auto k0 = keyOfStep (stepIndex, steps);
        const auto k1 = keyOfStep (stepIndex + 1, steps);
        const auto kp = keyOfStep (stepIndex - 1, steps);

        // The test against k1 is needed because of the rounding: with 5 steps, slot 25 is the key
        // of step 1, yet 25 * 5 / 128 puts it in step 0. With a single step both keys are slot 0
        // and nothing is interpolated.
        if (d == k0 || d == k1 || k0 == k1)
            continue;

        const auto v = table[(size_t) k0];
        auto w = table[(size_t) k1];
        // The last step's next key wraps to slot 0, but its length must be measured to the table's
        // end: with 16 steps it runs from 120 to 128, not back to 0.
        const auto end = k1 == 0 ? n : k1;

        switch (dest)
        {
            case previous: w = table[(size_t) kp]; break;
            case maximum:  w = 1.0f; break;
            case minimum:  w = -1.0f; break;
            case zero:     w = 0.0f; break;
            default:       break;
        }

        // Moves the target part of the way: from 0.2 towards 1 at 50 percent it becomes 0.6. At 0
        // the step stays flat.
        if (amount != 100.0f)
            w = v + amount / 100.0f * (w - v);

        // Strictly between 0 and 1, since the keys were skipped above.
        const auto t = (float) (d - k0) / (float) (end - k0);
        const auto tc = juce::jlimit (0.0f, 1.0f, t);
        float value;

        switch (shape)
        {
            case bezier:
                value = v + quadraticBend (tc, bendHeight) * (w - v);
                break;

            case quad:
            {
                // Blends one bend into its mirror image, giving an S-shaped curve that passes the
                // halfway value at t = 0.5 whatever the skew.
                const auto g = (1.0f - t) * quadraticBend (tc, bendHeight) + t * quadraticBend (tc, 1.0f - bendHeight);
                value = v + g * (w - v);
                break;
            }

            case exponential:
                // The exponent runs from 0.25 (fast start) to 4 (slow start). At the middle skew
                // it is 2.125, so halfway through the step only about 23 percent of the difference
                // is covered.
                value = v + std::pow (t, skewNormalised * 3.75f + 0.25f) * (w - v);
                break;

            default:
            {
                // The skew scales the slope between -1 and 3 times the step's difference.
                const auto target = v + (1.0f + skewPercent / 50.0f) * (w - v);
                // With v = 0, w = 0.5 and a skew of 100 the target is 1.5: the ramp reaches 1 two
                // thirds of the way through, and the clamp below holds it there.
                value = v + t * (target - v);
                break;
            }
        }

        table[(size_t) d] = juce::jlimit (-1.0f, 1.0f, value);
    }
}

float SeqMod::getAutoVal (float position) const
{
    const juce::ScopedLock sl (tableLock);

    // Position 0.998 gives x = 127.744, which blends slot 127 with slot 0, so the loop closes
    // without a jump in the reading.
    const auto x = (double) n * (double) position;
    const auto below = std::floor (x);
    const auto f = (float) (x - below);
    const auto wrap = [] (double i) { return (size_t) ((((long long) i) % n + n) % n); };
    const auto a = table[wrap (below)];
    const auto b = table[wrap (std::ceil (x))];
    return juce::jlimit (-1.0f, 1.0f, a + f * (b - a));
}

// No interpolation runs here: every slot holds the value until the next rebuild, even with a
// destination such as max.
void SeqMod::clearAutomation (float value)
{
    const juce::ScopedLock sl (tableLock);
    table.fill (value);
}

std::array<float, SeqMod::tableSize> SeqMod::getTable() const
{
    const juce::ScopedLock sl (tableLock);
    return table;
}

//==============================================================================
void SeqMod::setAutomationData (float position, float value)
{
    const juce::ScopedLock sl (tableLock);

    const auto k = getKeyIndexForPerc (position);

    // The first write of a stroke finds lastIndex at -1 and has nothing to fill from.
    if (gesturing && lastIndex != -1 && k != lastIndex)
        fillKeysPassedOver (lastIndex, k, value);

    table[(size_t) k] = value;
    lastIndex = k;
    rebuildLocked();
}

// The caller holds tableLock and writes the key at "to" itself afterwards. The walk goes slot by
// slot, so a key is written once for each slot of its step and keeps the last value: with 16
// steps, from slot 0 at value 0 to slot 24 at value 1, key 8 ends at 15/24.
void SeqMod::fillKeysPassedOver (int from, int to, float value)
{
    // A stroke moves forward, towards its target, unless the target lies at most half the
    // table behind (a backward drag); a target further behind is reached forward through the
    // end of the table, as a play position wrapping round does.
    const auto forward = to > from || from - to > n / 2;
    // From 120 to 8 the stroke goes forward through the end, (8 - 120 + 128) % 128 = 16 slots.
    const auto count = forward ? (to - from + n) % n : from - to;
    const auto startValue = table[(size_t) from];

    auto i = from;
    for (int m = 0; m < count; ++m)
    {
        const auto key = getKeyIndexForPerc ((float) i / (float) n);

        if (key != from && key != to)
        {
            const auto t = (float) m / (float) count;
            table[(size_t) key] = startValue + t * (value - startValue);
        }

        i = (i + (forward ? 1 : n - 1)) % n;
    }
}

void SeqMod::setGesturing (bool on)
{
    gesturing = on;

    // Forgetting the last key keeps the next stroke from being joined to this one.
    if (! on)
    {
        const juce::ScopedLock sl (tableLock);
        lastIndex = -1;
    }
}

void SeqMod::setRecording (MidiParam* param)
{
    wasRecorded = true;

    if (param != nullptr)
    {
        // The base, the range and the parameter are set before isRecording, which
        // processAutomation tests first, so a block that sees the flag finds them ready. The range
        // becomes bipolar because recorded offsets can be negative.
        recordBase = param->getValue();
        rangeParam.setValue (1.0f);
        recordParam = param;
        isRecording = true;
        return;
    }

    isRecording = false;
    {
        const juce::ScopedLock sl (tableLock);
        lastIndex = -1;
    }

    // A recording stopped in mid-gesture must not leave its control drawn as recording.
    if (auto* previous = recordParam.exchange (nullptr))
        previous->getParam()->setBeingRecorded (false);
}

//==============================================================================
double SeqMod::CycleClock::positionAt (juce::uint64 sampleCount) const noexcept
{
    if (synced)
        return syncedPosition;

    if (cycleSamples <= 0.0)
        return 0.0;

    // With a cycle of 96000 samples, a count of 120000 gives 0.25.
    return juce::jlimit (0.0, 1.0, std::fmod ((double) sampleCount, cycleSamples) / cycleSamples);
}

SeqMod::CycleClock SeqMod::makeClock() const
{
    CycleClock clock;
    const auto length = (double) juce::jmax (shortestCycleMeasures, lenParam.getParamValue());
    const auto position = sharedData->playHead.getPosition();

    if (syncParam.getValue() != 0.0f)
    {
        // Four quarter notes to the measure, whatever the metre.
        const auto measures = (position.hasValue() ? position->getPpqPosition().orFallback (0.0) : 0.0) / 4.0;
        clock.synced = true;
        // Quarter note 6 is measure 1.5, which with a length of 1 gives 0.5. A song position
        // before 0 leaves a negative remainder, which is held at 0.
        clock.syncedPosition = juce::jlimit (0.0, 1.0, std::fmod (measures, length) / length);
        return clock;
    }

    const auto sampleRate = sharedData->getSampleRate();
    if (sampleRate <= 0.0)
        return clock;

    const auto bpm = position.hasValue() ? position->getBpm() : juce::Optional<double>();
    const auto beatsPerSecond = bpm.hasValue() ? *bpm / 60.0 : 2.0;
    // At 48000 Hz, 120 bpm, 4 beats to the measure and a length of 1, the cycle is 96000 samples.
    const auto cycle = sampleRate / beatsPerSecond * sharedData->playHead.getBeatsPerMeasure() * length;

    // A tempo of 0 (or no metre) holds the cycle at its start.
    if (std::isfinite (cycle) && cycle > 0.0)
        clock.cycleSamples = cycle;

    return clock;
}

float SeqMod::getCurrentPercentage (ModState::Ptr state) const
{
    return state != nullptr ? (float) makeClock().positionAt (state->sampleCount) : 0.0f;
}

float SeqMod::getCurrentPercentage() const
{
    return getCurrentPercentage (getCurrentState());
}

//==============================================================================
void SeqMod::processAutomation (const ModState::Ptr& state)
{
    if (state == nullptr || ! shouldRun())
        return;

    auto& s = *state;
    const auto clock = makeClock();
    const auto bipolar = rangeParam.getValue() != 0.0f;
    const auto numSamples = juce::jmax (0, s.numSamples);
    s.setNumOutputs (numSamples);
    auto* out = s.outputs.data();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto v = getAutoVal ((float) clock.positionAt (s.sampleCount));
        // Unipolar output maps -1 to 0, 0 to 0.5 and 1 to 1.
        out[i] = bipolar ? juce::jlimit (-1.0f, 1.0f, v) : juce::jlimit (0.0f, 1.0f, (v + 1.0f) * 0.5f);

        // With sync on, the position is fixed for the whole block and the count stands still, so
        // switching sync off resumes the free-running cycle where it was left.
        if (! clock.synced)
            ++s.sampleCount;
    }

    // Must come before recordBlock, which writes its key at this position, the end of the block.
    s.phaseTime = (float) clock.positionAt (s.sampleCount);
    updateQueue (state);

    if (isRecording)
        recordBlock (s);
}

void SeqMod::recordBlock (ModState& s)
{
    // Loaded once, because setRecording may clear it on another thread while this block runs.
    auto* param = recordParam.load();
    if (param == nullptr)
        return;

    if (param->isGesturing())
    {
        // A parameter at 0.7 that started the recording at 0.5 is written as 0.2.
        const auto offset = param->getValue() - recordBase;
        setAutomationData (s.phaseTime, offset);
        param->getParam()->setBeingRecorded (true);

        // A block without samples also writes the following step's key; past the end of the cycle
        // this wraps to the first step.
        if (s.numSamples == 0)
            setAutomationData (s.phaseTime + 1.0f / (float) getNumSteps(), offset);
    }
    else
    {
        // The recording puts the parameter back itself (not a host's move), and tells the host.
        param->updateValue (recordBase, true, 0.0);
        param->getParam()->setBeingRecorded (false);
    }
}

//==============================================================================
void SeqMod::saveScene (juce::ValueTree tree)
{
    for (auto* p : { &stepsParam, &shapeParam, &skewParam, &destParam, &amtParam, &lenParam, &rangeParam, &syncParam })
        p->saveScene (tree);

    juce::Array<juce::var> values;
    // Works on a copy, so the lock is not held while the values are converted.
    for (auto v : getTable())
        values.add ((double) v);

    tree.setProperty ("autoData", values, nullptr);
}

void SeqMod::loadScene (juce::ValueTree tree)
{
    // Leaves before anything is loaded, so the parameters and the table stay as they were.
    if (juce::Thread::currentThreadShouldExit())
        return;

    for (auto* p : loadOrder())
        p->loadScene (tree);

    {
        const juce::ScopedLock sl (tableLock);

        if (const auto* values = tree.getProperty ("autoData").getArray())
        {
            // Surplus values are ignored, and a shorter list leaves the remaining slots as they
            // were.
            for (int i = 0; i < juce::jmin (n, values->size()); ++i)
            {
                const auto v = (float) (double) values->getReference (i);
                table[(size_t) i] = std::isfinite (v) ? juce::jlimit (-1.0f, 1.0f, v) : 0.0f;
            }
        }
        else
        {
            table.fill (0.0f);
        }
    }

    // The parameters are loaded by now, so the slots between the keys are recalculated with the
    // scene's own step count and shape.
    rebuildAutomation();
}
