/*
 * Plays attack, decay, sustain and release envelopes, each kept in a ModState as a phase, the
 * milliseconds spent in it, the level its release began at and the output values. Parameter
 * changes are converted to cached times and a sustain level, which rendering reads together with
 * the slopes as one Shape. processAutomation() starts or releases a state by its input, then fills
 * a block through playHeldBlock() or, failing that, render(). The calls that work on currentState
 * move it with advance() instead, which jumps over a number of samples and writes one value.
 */
#include "ADSRMod.h"


#include "FloatStepRun.h"
#include "ModulatorSetup.h"

#include <cmath>
#include <cstring>

#include "dsp/VectorUnits.h"

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 // MSVC does not define __SSE2__, but every x64 processor has SSE2, hence the second test above.
 #define LUMENARA_ADSR_SSE2 1
#else
 #define LUMENARA_ADSR_SSE2 0
#endif

#if LUMENARA_HAS_AVX2_FORMS
 #include <immintrin.h>
#endif

namespace
{
    /** The quadratic bend of the envelope's segments: k 0.5 is straight, 1 bows up, 0 down. */
    inline float bend (float x, float k) noexcept
    {
        // The ends stay at 0 and 1 for any k, because x - x * x is 0 there. Halfway, at x 0.5, k 0
        // gives 0.25, k 0.5 gives 0.5 and k 1 gives 0.75.
        return x * x + 2.0f * k * (x - x * x);
    }

    inline float lastOutputOf (const AutoMod::ModState& s) noexcept
    {
        // A state without outputs counts as silent, so callers need not test for one.
        return s.outputs.empty() ? 0.0f : s.outputs.back();
    }

    /** Writes the state's last output value; an empty state gets one (within its reserve). */
    inline void setLastOutput (AutoMod::ModState& s, float v) noexcept
    {
        if (s.outputs.empty())
            s.outputs.push_back (v);
        else
            s.outputs.back() = v;
    }

    inline float clampTime (float ms) noexcept
    {
        return juce::jlimit (ADSRMod::minTimeMs, ADSRMod::maxTimeMs, ms);
    }
}

namespace
{
    /** Where the frames of a run lie: frame k at time from + k * quantum, of a segment end long. */
    struct RunTimes
    {
        float from;
        // Frame times are summed in double and rounded to float once, in the vector forms as in
        // the single-frame loop.
        double quantum;
        float end;
    };

   #if LUMENARA_HAS_AVX2_FORMS
    /** The frames of fillSegment from k on, eight at a time, in the four-lane form's operations
        lane by lane (without fused multiply-adds), so both give the same values bit for bit.
        Returns the first frame left. */
    LUMENARA_AVX2_TARGET int fillSegmentEight (float* dest, int k, int last, RunTimes times, int phase, float k2, float sustainLevel,
                                               float above, float level) noexcept
    {
        const auto zero = _mm256_setzero_ps(), one = _mm256_set1_ps (1.0f), end = _mm256_set1_ps (times.end);
        const auto from = _mm256_set1_pd ((double) times.from), quantum = _mm256_set1_pd (times.quantum);
        const auto twoK = _mm256_set1_ps (k2), sustain = _mm256_set1_ps (sustainLevel), aboveSustain = _mm256_set1_ps (above);
        const auto releaseLevel = _mm256_set1_ps (level);

        // last is inclusive, so k + 7 must still be a frame to write; what does not fill eight
        // lanes is left to the caller.
        for (; k + 7 <= last; k += 8)
        {
            // The set intrinsics take the highest lane first, so frame k lands in lane 0 and is
            // stored at dest[k].
            const auto low = _mm256_add_pd (from, _mm256_mul_pd (_mm256_set_pd (k + 3, k + 2, k + 1, k), quantum));
            const auto high = _mm256_add_pd (from, _mm256_mul_pd (_mm256_set_pd (k + 7, k + 6, k + 5, k + 4), quantum));
            const auto t = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (low)), _mm256_cvtpd_ps (high), 1);
            const auto x = _mm256_min_ps (_mm256_max_ps (_mm256_div_ps (t, end), zero), one);
            const auto xx = _mm256_mul_ps (x, x);
            // The grouping follows bend(): x squared plus 2k times the difference. Regrouping the
            // terms would round differently and break the bit-for-bit match with the other forms.
            const auto b = _mm256_add_ps (xx, _mm256_mul_ps (twoK, _mm256_sub_ps (x, xx)));

            const auto value = phase == ADSRMod::attack ? b
                             : phase == ADSRMod::decay ? _mm256_add_ps (sustain, _mm256_mul_ps (aboveSustain, _mm256_sub_ps (one, b)))
                                                       : _mm256_mul_ps (releaseLevel, _mm256_sub_ps (one, b));
            _mm256_storeu_ps (dest + k, value);
        }

        return k;
    }
   #endif

    /** dest[first...last]: the values Shape::valueAt gives within one sloped segment (attack,
        decay or release) at the frames' times, eight or four frames at a time where AVX2 or
        SSE2 allow, in the same float operations in the same order as one at a time, so every
        way agrees bit for bit. */
    void fillSegment (float* dest, int first, int last, RunTimes times, int phase, float bendOfSegment, float sustainLevel,
                      float level) noexcept
    {
        // bend() multiplies 2 by k before anything else, so taking that product out of the loop
        // does not change the rounding.
        const auto k2 = 2.0f * bendOfSegment;
        const auto above = 1.0f - sustainLevel;

        // Attack rises from 0 to 1, decay falls from 1 to the sustain level and release falls from
        // level to 0. With sustain 0.5 and b 0.25, decay gives 0.5 + 0.5 * 0.75 = 0.875.
        auto valueAt = [&] (float x) noexcept
        {
            const auto b = x * x + k2 * (x - x * x);
            return phase == ADSRMod::attack ? b : (phase == ADSRMod::decay ? sustainLevel + above * (1.0f - b) : level * (1.0f - b));
        };

        // Each form continues at the k the one before it left. For frames 1 to 22 with all of them
        // available, the eight-lane form writes 1 to 16, the four-lane form 17 to 20 and the last
        // loop 21 and 22. If first lies beyond last, nothing is written.
        int k = first;

       #if LUMENARA_HAS_AVX2_FORMS
        // The AVX2 form may be compiled in on a machine that cannot run it, so the processor is
        // asked at run time as well.
        if (last - k >= 7 && VectorUnits::useAvx2())
            k = fillSegmentEight (dest, k, last, times, phase, k2, sustainLevel, above, level);
       #endif

       #if LUMENARA_ADSR_SSE2
        const auto zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f), end = _mm_set1_ps (times.end);
        const auto from = _mm_set1_pd ((double) times.from), quantum = _mm_set1_pd (times.quantum);
        const auto twoK = _mm_set1_ps (k2), sustain = _mm_set1_ps (sustainLevel), aboveSustain = _mm_set1_ps (above);
        const auto releaseLevel = _mm_set1_ps (level);

        for (; k + 3 <= last; k += 4)
        {
            const auto low = _mm_add_pd (from, _mm_mul_pd (_mm_set_pd (k + 1, k), quantum));
            const auto high = _mm_add_pd (from, _mm_mul_pd (_mm_set_pd (k + 3, k + 2), quantum));
            // Each conversion leaves its two floats in the low half of a register; this joins them
            // into frames k to k + 3.
            const auto t = _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
            const auto x = _mm_min_ps (_mm_max_ps (_mm_div_ps (t, end), zero), one);
            const auto xx = _mm_mul_ps (x, x);
            const auto b = _mm_add_ps (xx, _mm_mul_ps (twoK, _mm_sub_ps (x, xx)));

            const auto value = phase == ADSRMod::attack ? b
                             : phase == ADSRMod::decay ? _mm_add_ps (sustain, _mm_mul_ps (aboveSustain, _mm_sub_ps (one, b)))
                                                       : _mm_mul_ps (releaseLevel, _mm_sub_ps (one, b));
            _mm_storeu_ps (dest + k, value);
        }
       #endif

        for (; k <= last; ++k)
        {
            const auto t = (float) ((double) times.from + (double) k * times.quantum);
            dest[k] = valueAt (juce::jlimit (0.0f, 1.0f, t / times.end));
        }
    }
}

namespace
{
    bool sameLevelBits (float a, float b) noexcept
    {
        // Unlike ==, comparing the bits tells 0 from -0 and finds a NaN equal to itself, so a
        // match means that rewriting the frame would change nothing.
        return std::memcmp (&a, &b, sizeof (float)) == 0;
    }

    /** Plays a block of a held note, which spends most of its time at the sustain level: the
        block is flat, and of the envelope's settings only that level is read, without the
        set-up of render(). wasHeld: the state's last block was such a block, all its frames
        written. False, having done nothing, for any other block. */
    bool playHeldBlock (AutoMod::ModState& s, const ADSRMod& envelope, bool wasHeld) noexcept
    {
        const auto numSamples = s.numSamples;
        if (! (s.phase == ADSRMod::sustain && s.playing && numSamples > 0))
            return false;

        // After a change of length the frames can no longer be taken as filled with the level, so
        // the block is written anew.
        if (s.getNumOutputs() != numSamples)
        {
            s.setNumOutputs (numSamples);
            wasHeld = false;
        }

        const auto step = 1000.0f / envelope.getSampleRate();
        const auto level = envelope.sustainLevel.load();
        auto* held = s.outputs.data();

        // A block after a held one of its length finds the level in every frame already
        // (of those only the last is ever set in between): a held note's spans write nothing.
        if (! (wasHeld && sameLevelBits (held[0], level) && sameLevelBits (held[numSamples - 1], level)))
            std::fill (held + (s.lastOutputOnly ? numSamples - 1 : 0), held + numSamples, level);

        // Time runs on in the sustain phase just as render() would count it, although the level
        // does not depend on it.
        s.phaseTime += step * (float) numSamples;
        // With lastOutputOnly the frames before the last were not written here, so the next block
        // must not rely on them.
        s.outputsHeld = ! s.lastOutputOnly;
        return true;
    }
}

ADSRMod::ADSRMod()
{
    modType = ADSR;

    setUpModParam (attackParam, 0.1f, 6000.0f, "ms", 0.3);
    attackParam.setDefaultValue (0.05f, true);
    attackParam.setValue (0.3f);

    setUpModParam (decayParam, 0.1f, 5000.0f, "ms", 0.3);
    decayParam.setDefaultValue (0.1f, true);
    decayParam.setValue (0.3f);

    setUpModParam (sustainParam, 0.0f, 100.0f, "%");
    sustainParam.setDefaultValue (0.5f, true);
    sustainParam.setParamValue (50.0f);

    setUpModParam (releaseParam, 1.0f, 5000.0f, "ms", 0.3);
    releaseParam.setDefaultValue (0.3f, true);
    releaseParam.setParamValue (500.0f);

    // All three slopes start at 0.5, which is a straight line. The attack's default of 0.3 is the
    // counterpart of the others' 0.7, because currentShape() takes 1 minus the attack's value.
    const std::pair<MidiParam*, float> slopes[] = { { &attackSlopeParam, 0.3f },
                                                    { &decaySlopeParam, 0.7f },
                                                    { &releaseSlopeParam, 0.7f } };
    for (auto [slope, defaultProportion] : slopes)
    {
        setUpModParam (*slope, -100.0f, 100.0f, "%");
        slope->setDefaultValue (defaultProportion, true);
        slope->setValue (0.5f);
    }

    listenOnMessageThread (*this, *this, { &releaseSlopeParam, &decaySlopeParam, &attackSlopeParam,
                                           &releaseParam, &sustainParam, &attackParam, &decayParam });
    // Fills the cached times and level now, so they agree with the values set above before any
    // change message is handled.
    refreshAllParams();
}

ADSRMod::~ADSRMod() = default;

std::array<MidiParam*, 9> ADSRMod::sceneParams() noexcept
{
    // Saving and loading both walk this list, so a parameter missing from it is neither stored in
    // a scene nor restored.
    return { &attackParam, &decayParam, &sustainParam, &releaseParam,
             &attackSlopeParam, &decaySlopeParam, &releaseSlopeParam, &rangeParam, &syncParam };
}

//==============================================================================
void ADSRMod::setSampleRate (int rate)
{
    // A rate of 0 or less is ignored, so once an own rate is set, no call here returns to the
    // shared one.
    if (rate <= 0)
        return;

    ownSampleRate = (float) rate;
    refreshAllParams();
}

float ADSRMod::getSampleRate() const noexcept
{
    // An own rate wins over the shared one, and 44100 stands in while neither is known. The result
    // is therefore above 0, which the divisions by it rely on.
    if (const auto own = ownSampleRate.load(); own > 0.0f)
        return own;

    const auto working = (float) sharedData->getSampleRate();
    return working > 0.0f ? working : 44100.0f;
}

float ADSRMod::timeFromParam (const MidiParam& p, float currentMs) const
{
    const auto value = p.getParamValue();
    const auto units = p.getUnits();

    if (units == "ms")
        return clampTime (value);

    if (units == "meas")
    {
        // A measure's length needs a tempo and a beat count; a missing or zero tempo becomes 120
        // and zero beats become 4. A value of 0.25 measures then gives 0.25 * 4 * 60 / 120 * 1000
        // = 500 ms. The tempo is the one at the time of this call.
        const auto position = sharedData->playHead.getPosition();
        const auto bpm = position.hasValue() ? position->getBpm().orFallback (0.0) : 0.0;
        const auto tempo = bpm != 0.0 ? bpm : 120.0;
        const auto beats = sharedData->playHead.getBeatsPerMeasure();
        const auto beatsPerMeasure = beats != 0 ? beats : 4;
        return clampTime ((float) ((double) value * beatsPerMeasure * 60.0 / tempo * 1000.0));
    }

    // Any other unit keeps the time already in force, clamped.
    return clampTime (currentMs);
}

float ADSRMod::levelFromParam (const MidiParam& p) const
{
    const auto v = p.getParamValue();
    const auto units = p.getUnits();

    // -20 dB becomes 0.1 and 50 % becomes 0.5, while a value in any other unit is taken as the
    // level itself. -100 dB and below count as silence, and anything above 0 dB is cut to 1.
    float level = v;
    if (units == "dB")
        level = v > -100.0f ? std::pow (10.0f, v / 20.0f) : 0.0f;
    else if (units == "%")
        level = v / 100.0f;

    return juce::jlimit (0.0f, 1.0f, level);
}

void ADSRMod::refreshAllParams()
{
    attackMs = timeFromParam (attackParam, attackMs);
    decayMs = timeFromParam (decayParam, decayMs);
    releaseMs = timeFromParam (releaseParam, releaseMs);
    setSustain (levelFromParam (sustainParam));
}

void ADSRMod::setAttack (float ms) noexcept  { attackMs = clampTime (ms); }
void ADSRMod::setDecay (float ms) noexcept   { decayMs = clampTime (ms); }
void ADSRMod::setRelease (float ms) noexcept { releaseMs = clampTime (ms); }

void ADSRMod::setSustain (float level) noexcept
{
    level = juce::jlimit (0.0f, 1.0f, level);
    if (level != sustainLevel.load())
        sustainLevel = level;
}

void ADSRMod::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The slopes have no branch because currentShape() reads them straight from their parameters;
    // for them the message at the end is all that is needed.
    if (source == &attackParam)
        attackMs = timeFromParam (attackParam, attackMs);
    else if (source == &decayParam)
        decayMs = timeFromParam (decayParam, decayMs);
    else if (source == &releaseParam)
        releaseMs = timeFromParam (releaseParam, releaseMs);
    else if (source == &sustainParam)
        setSustain (levelFromParam (sustainParam));

    sendChangeMessage();
}

//==============================================================================
ADSRMod::Shape ADSRMod::currentShape() const noexcept
{
    // The attack slope is inverted so that one slope value bows every segment the same way. At
    // slope 1, halfway through, the attack gives bend (0.5, 0) = 0.25, and a release from 1 gives
    // 1 - bend (0.5, 1) = 0.25 too.
    return { attackMs.load(), decayMs.load(), releaseMs.load(), sustainLevel.load(),
             1.0f - attackSlopeParam.getValue(), decaySlopeParam.getValue(), releaseSlopeParam.getValue() };
}

float ADSRMod::Shape::valueAt (int phase, float ms, float releaseStart) const noexcept
{
    // A segment without length counts as finished, which also avoids dividing by zero.
    auto progress = [ms] (float length) { return juce::jlimit (0.0f, 1.0f, length > 0.0f ? ms / length : 1.0f); };

    switch (phase)
    {
        case attack:  return bend (progress (attackMs), attackBend);
        case decay:   return sustain + (1.0f - sustain) * (1.0f - bend (progress (decayMs), decayBend));
        // The phase needs its qualified name here, because Shape's own member sustain, the level,
        // hides it.
        case ADSRMod::sustain: return sustain;
        case release: return releaseStart * (1.0f - bend (progress (releaseMs), releaseBend));
        default:      return 0.0f;
    }
}

float ADSRMod::envelopeValue (int phase, float ms, float releaseStart) const noexcept
{
    return currentShape().valueAt (phase, ms, releaseStart);
}

float ADSRMod::getEnvelopeAtTime (EnvPhase phase, float ms) const noexcept
{
    // The release is drawn from the level the current state was released at, or from 0 when there
    // is no state.
    return envelopeValue (phase, ms, currentState != nullptr ? currentState->releaseLevel : 0.0f);
}

float ADSRMod::getEnvelopeAtTime (ModState::Ptr state) const noexcept
{
    return state != nullptr ? envelopeValue (state->phase, state->phaseTime, state->releaseLevel) : 0.0f;
}

// Finds the time at which a phase should be entered so that it carries on from the level current.
// The curve is searched in steps of one percent of the segment's length rather than inverted, so
// the result is that coarse. Phases other than attack and release start at 0.
float ADSRMod::phaseTimeContinuingFrom (int phase, float current) const noexcept
{
    if (phase == attack)
    {
        const auto length = attackMs.load();
        if (current <= 0.001f)
            return 0.0f;
        if (current >= 0.999f)
            return length;

        // The first step that lies above current wins. With a straight attack of 200 ms and
        // current 0.5, step 50 gives just 0.5 and does not count, so step 51 returns 102 ms.
        for (int i = 0; i <= 100; ++i)
            if (envelopeValue (attack, (float) i / 100.0f * length, 0.0f) > current)
                return (float) i / 100.0f * length;

        return length;
    }

    if (phase == release)
    {
        const auto length = releaseMs.load();
        if (current <= 0.001f)
            return length;

        // The curve starts at current itself, so the search ends at the first step that falls
        // below it: with a straight release of 500 ms that is step 1, or 5 ms.
        for (int i = 0; i <= 100; ++i)
            if (envelopeValue (release, (float) i / 100.0f * length, current) < current)
                return (float) i / 100.0f * length;

        return length;
    }

    return 0.0f;
}

//==============================================================================
void ADSRMod::trigger (ModState& s) noexcept
{
    // Starts from silence even if the state was still releasing, unlike startPlaying (false),
    // which goes on from the level reached.
    s.phase = attack;
    s.playing = true;
    setLastOutput (s, 0.0f);
    s.phaseTime = 0.0f;
}

void ADSRMod::render (ModState& s) noexcept
{
    const auto numSamples = juce::jmax (0, s.numSamples);
    if (s.getNumOutputs() != numSamples)
        s.setNumOutputs (numSamples);

    const auto step = 1000.0f / getSampleRate();
    // One copy of the settings serves the whole block, so a parameter changed meanwhile cannot
    // bend a segment midway.
    const auto shape = currentShape();
    const auto a = shape.attackMs, d = shape.decayMs, r = shape.releaseMs;
    const auto skipDecay = ! decayEnabled.load();
    auto* out = s.outputs.data();
    const auto lastNeeded = s.lastOutputOnly ? numSamples - 1 : 0;

    for (int i = 0; i < numSamples;)
    {
        // A held note spends most of its time at the sustain level: the rest of the block is flat.
        if (s.phase == sustain && s.playing)
        {
            std::fill (out + juce::jmax (i, lastNeeded), out + numSamples, shape.sustain);
            s.phaseTime += step * (float) (numSamples - i);
            break;
        }

        // Within a segment, frames whose times round alike are taken together: each time is
        // the one adding step frame by frame gives (see FloatStepRun), and none reaches the
        // segment's end, where the next phase begins.
        if (s.playing && (s.phase == attack || s.phase == decay || s.phase == release))
        {
            const auto end = s.phase == attack ? a : (s.phase == decay ? d : r);

            if (const auto run = FloatStepRun::below (s.phaseTime, step, end, numSamples - i); run.steps > 0)
            {
                // An owner that reads only the last output gets that one value.
                const auto first = juce::jmax (1, lastNeeded - i + 1);
                const auto from = s.phaseTime;
                // Time is advanced before a value is taken, so a run's frames count from 1 and
                // dest[1] is out[i]. If only the last of 64 frames is needed and i is 10, first is
                // 54 and dest[54] is out[63]; a shorter run writes nothing.
                auto* dest = out + i - 1;

                const auto bendOfSegment = s.phase == attack ? shape.attackBend : (s.phase == decay ? shape.decayBend : shape.releaseBend);
                fillSegment (dest, first, run.steps, { from, run.quantum, end }, s.phase, bendOfSegment, shape.sustain, s.releaseLevel);

                s.phaseTime = run.after (s.phaseTime, run.steps);
                i += run.steps;
                continue;
            }
        }

        // Reached by single frames, such as the one that crosses a segment's end, which the runs
        // above stop short of.
        s.phaseTime += step;

        switch (s.phase)
        {
            case idle:
                s.playing = false;
                break;

            case attack:
                if (s.phaseTime >= a)
                {
                    // The time beyond the attack's end is carried into the next phase, so the
                    // envelope does not drift: 10.25 ms into a 10 ms attack becomes 0.25 ms of
                    // decay.
                    s.phaseTime -= a;
                    s.phase = skipDecay ? sustain : decay;
                }
                break;

            case decay:
                if (s.phaseTime >= d)
                {
                    s.phaseTime -= d;
                    s.phase = sustain;
                }
                break;

            case release:
                if (s.phaseTime >= r)
                {
                    // With playing off, the rest of the block comes through here frame by frame in
                    // the idle phase and is written as 0.
                    s.phase = idle;
                    s.phaseTime = 0.0f;
                    s.playing = false;
                }
                break;

            default:
                break;
        }

        // An owner that reads only the last output gets that one value; the phase still
        // steps frame by frame, so it lands where the whole block would leave it.
        if (i >= lastNeeded)
            out[i] = s.playing ? shape.valueAt (s.phase, s.phaseTime, s.releaseLevel) : 0.0f;

        ++i;
    }
}

void ADSRMod::processAutomation (const ModState::Ptr& state)
{
    if (state == nullptr || ! shouldRun())
        return;

    auto& s = *state;
    const auto v = s.inputValue;
    const auto threshold = triggerLevel.load();
    const auto wasHeld = s.outputsHeld;
    // Cleared before anything else, so that only a block fully written by playHeldBlock() leaves
    // it set.
    s.outputsHeld = false;

    if (! s.playing)
    {
        // Starting needs an input above the threshold and releasing one below it. An input equal
        // to the threshold changes nothing: a held note stays held and a silent state stays
        // silent.
        if (v > threshold)
            trigger (s);
    }
    else if (s.phase == idle || s.phase == release)
    {
        if (v > threshold)
            trigger (s);
    }
    else if (v < threshold)
    {
        // Taken before this block overwrites the outputs. A note let go during its attack at 0.6
        // thus falls from 0.6 and not from the sustain level.
        s.releaseLevel = lastOutputOf (s);
        s.phase = release;
        s.phaseTime = 0.0f;
    }

    if (s.playing)
    {
        lastInput.store (v, std::memory_order_relaxed);   // for views: no ordering needed

        if (! playHeldBlock (s, *this, wasHeld))
            render (s);
    }

    // Only the state a view follows feeds the display; a voice's own asks every span.
    if (s.isPrimary)
        updateQueue (state);
}

//==============================================================================
void ADSRMod::startPlaying (bool fromZero)
{
    auto& s = *currentState;
    s.phase = attack;
    s.playing = true;

    // Must come before the search below, which reads the last output: 0 starts the attack at its
    // beginning, any other level joins it partway.
    if (fromZero)
        setLastOutput (s, 0.0f);

    s.phaseTime = phaseTimeContinuingFrom (attack, lastOutputOf (s));
}

void ADSRMod::stopPlaying (bool withRelease)
{
    auto& s = *currentState;

    if (withRelease)
    {
        s.releaseLevel = lastOutputOf (s);
        s.phase = release;
        s.phaseTime = phaseTimeContinuingFrom (release, s.releaseLevel);
        return;
    }

    // Without a release the envelope drops to 0 at once.
    setLastOutput (s, 0.0f);
    s.playing = false;
    s.phaseTime = 0.0f;
    s.phase = idle;
}

float ADSRMod::getValueAfter (int numSamples)
{
    // An idle envelope returns early, and the display queue gets no entry for it.
    if (currentState->phase == idle)
        return 0.0f;

    const auto value = advance (*currentState, numSamples);
    updateQueue (currentState);
    return value;
}

float ADSRMod::advance (ModState& s, int numSamples) noexcept
{
    if (s.phase == idle)
    {
        setLastOutput (s, 0.0f);
        return 0.0f;
    }

    // Samples become milliseconds: 441 of them at 44100 Hz add 10 ms.
    s.phaseTime += (float) numSamples * 1000.0f / getSampleRate();

    if (s.phase == attack && s.phaseTime >= attackMs)
    {
        s.phaseTime -= attackMs;
        s.phase = decayEnabled ? decay : sustain;
    }

    // A separate test and not an else, so one long step can cross both segments. With an attack of
    // 10 ms and a decay of 20 ms, 35 ms from the start leaves 25 ms after the attack and 5 ms
    // after the decay, in sustain.
    if (s.phase == decay && s.phaseTime >= decayMs)
    {
        s.phaseTime -= decayMs;
        s.phase = sustain;
    }

    if (s.phase == release && s.phaseTime >= releaseMs)
    {
        s.phase = idle;
        s.playing = false;
        s.phaseTime = 0.0f;
    }

    const auto value = envelopeValue (s.phase, s.phaseTime, s.releaseLevel);
    setLastOutput (s, value);
    return value;
}

void ADSRMod::reset()
{
    auto& s = *currentState;
    s.phase = idle;
    s.playing = false;
    setLastOutput (s, 0.0f);
    s.phaseTime = 0.0f;
    sendChangeMessage();
}

void ADSRMod::applyToBlock (juce::AudioBuffer<float>& buffer)
{
    if (! applyEnabled)
        return;

    // Converting the times anew for each block lets those given in measures follow the host's
    // tempo.
    refreshAllParams();
    // JUCE's clear() skips a buffer already marked as clear; with the mark removed, the call below
    // really writes zeros.
    buffer.setNotClear();

    auto& s = *currentState;
    if (lastOutputOf (s) == 0.0f && s.phase == idle)
    {
        buffer.clear();
        return;
    }

    // The envelope is the gain itself: 0 silences, 1 leaves the signal as it is.
    const auto channels = juce::jmin (2, buffer.getNumChannels());
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // Advanced once per sample, outside the channel loop, so both channels get the same gain
        // and time does not run at double speed. Channels past the second are left as they are.
        const auto gain = advance (s, 1);
        for (int c = 0; c < channels; ++c)
            buffer.getWritePointer (c)[i] *= gain;
    }

    updateQueue (currentState);
}

bool ADSRMod::isPlaying() const noexcept            { return currentState->playing; }
bool ADSRMod::isInRelease() const noexcept          { return currentState->phase == release; }
float ADSRMod::getCurrentEnvelopValue() const noexcept { return lastOutputOf (*currentState); }

//==============================================================================
void ADSRMod::saveScene (juce::ValueTree tree)
{
    for (auto* p : sceneParams())
        p->saveScene (tree);

    tree.setProperty ("triggerLevel", triggerLevel.load(), nullptr);
}

void ADSRMod::loadScene (juce::ValueTree tree)
{
    for (auto* p : sceneParams())
        p->loadScene (tree);

    // The sustain is a percentage whatever an older scene stored.
    sustainParam.setUnits ("%");
    // The range has to be restored after the parameters are loaded and before the refresh below,
    // which converts the sustain by its unit.
    sustainParam.setMaxRange (0.0f, 100.0f);
    sustainParam.setRange (0.0f, 100.0f);

    // A scene without this property keeps the trigger level in force.
    triggerLevel = (float) tree.getProperty ("triggerLevel", triggerLevel.load());
    refreshAllParams();
}

#undef LUMENARA_ADSR_SSE2
