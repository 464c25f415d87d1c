#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

/** Up to eight identical second-order stages for two channels, in double precision, whose
    coefficients glide linearly to a new design instead of jumping.

    Each stage's left and right filter share one coefficient set. While a glide moves, the
    coefficients are stepped every sample and the signal is filtered in runs of 10 samples
    with the values reached at the end of each run; once settled, it is filtered on in one
    run up to the next rest, every 480 samples, where a memory that has sunk below 1e-8 is set
    to 0, so quiet tails never turn into denormals. Runs and rests fall on samples counted
    across calls, so the output does not depend on how the stream is cut into calls. Glides
    advance only while their stage is active.

    A stage is a transposed direct form II biquad, regrouped so that each output waits on the
    one before it through one multiplication and one subtraction rather than four operations
    (the filter is bound by that wait, not by its arithmetic): the plain form's first memory
    is kept as two terms, what the next output takes that does not wait on this one (carried)
    and the feedback a1 * output (fedBack), which the next output subtracts last. Per sample,

        output   = (b0 * input + carried) - fedBack
        fedBack  = a1 * output
        carried  = b1 * input + twoAhead
        twoAhead = b2 * input - a2 * output

    The filter is the same; only the rounding differs from the plain form's. Each term is
    made with the coefficients of the sample that makes it, and the three are all that passes
    from sample to sample, so a glide filters the same however the stream is cut.

    With SSE2 the left and right channels run side by side in one register, in the same
    operations in the same order as one at a time, so both ways give the same values bit for
    bit; four or two frames are read and written together, each with the conversion it would
    get on its own. Where AVX2 is in use (see VectorUnits) the same operations run in its
    three-operand form, with two frames widened and four narrowed in one register: the same
    values again, in fewer instructions.

    A call filters span after span (the stretches between runs' ends and rests), moving the
    glides on where a run starts, with the memories held in registers throughout.

    Everything here belongs to the audio thread. */
class GlidingBiquadCascade
{
public:
    static constexpr int maxStages = 8;

    /** b0, b1, b2, a1, a2, normalised by a0. */
    using Coefficients = std::array<double, 5>;

    /** Every coefficient zero (the stages output silence) and every state clear. */
    GlidingBiquadCascade();

    /** Makes every glide n steps long; a glide in progress restarts from where it stands (at
        single precision) and takes the full n steps. With n <= 0 values jump to targets. */
    void setGlideLength (int numSteps) noexcept;

    /** Gives every stage, active or not, a new target; a coefficient whose target is already
        equal within the tolerance rule keeps its glide undisturbed. An inactive stage's glides
        stand still, so it takes its new targets up only when it next becomes active, as if it
        had taken each one at once. */
    void setTargets (const Coefficients& targets) noexcept;

    /** Every stage, active or not, filters with these coefficients from now on, without a
        glide; the states are kept. Runs and rests are counted afresh from here. */
    void jumpTo (const Coefficients& coefficients) noexcept;

    /** Filters channel 0 (when left) and channel 1 (when right) of the first numSamples of
        buffer through the first numStages stages. A stage that was inactive in the previous
        call starts from a cleared state: what it held from long ago is no part of the signal.
        A stage whose memory is found not finite at the end of the block (a value that is not
        a number or infinite went in) starts again from rest, and what it gave this block is
        replaced by silence. */
    void process (juce::AudioBuffer<double>& buffer, int numSamples, int numStages, bool left, bool right) noexcept;

    /** The same for single-precision channels (channels[1] may be null when right is false),
        up to maxFloatFrames samples a call: every stage still filters in double precision and
        hands the next stage double samples; only the last stage's output is rounded to float,
        so the result is what converting to a double buffer, process() and converting back
        would give, bit for bit, without the two copies. */
    void process (float* const* channels, int numSamples, int numStages, bool left, bool right) noexcept;

    static constexpr int maxFloatFrames = 2048;

    /** The coefficients a stage filters with now. */
    Coefficients getCurrentCoefficients (int stage) const noexcept;

private:
    static constexpr int runLength = 10;
    static constexpr int restPeriod = 48 * runLength;

    /** What one channel's biquad carries to its next sample: carried, fedBack, twoAhead. */
    using Memory = std::array<double, 3>;

    using ChangeCounts = std::array<juce::uint32, 5>;

    /** A linear glide that moves exactly as juce::SmoothedValue<double> does step by step
        (the same additions in the same order, the target itself on the last step), but can
        be moved on by a run of steps at once. */
    struct Glide
    {
        double current = 0.0, target = 0.0, step = 0.0;
        int countdown = 0, stepsToTarget = 0;

        bool isSmoothing() const noexcept              { return countdown > 0; }
        void setCurrentAndTarget (double value) noexcept { target = current = value; countdown = 0; }

        void reset (int numSteps) noexcept
        {
            stepsToTarget = numSteps;
            setCurrentAndTarget (target);
        }

        void setTarget (double value) noexcept
        {
            if (value == target)
                return;

            if (stepsToTarget <= 0)
            {
                setCurrentAndTarget (value);
                return;
            }

            target = value;
            countdown = stepsToTarget;
            step = (target - current) / (double) countdown;
        }

        /** Up to numSteps steps, as many as are left. */
        void advance (int numSteps) noexcept
        {
            if (countdown <= numSteps)
            {
                current = target;   // the last step lands on the target, whatever came before
                countdown = 0;
                return;
            }

            countdown -= numSteps;
            for (int i = 0; i < numSteps; ++i)
                current += step;
        }
    };

    struct Stage
    {
        Coefficients coefficients {};   // what the stage filters with now
        Memory memories[2] {};          // left and right
        std::array<Glide, 5> glides;
        ChangeCounts targetsTaken {};   // the retargets this stage's glides have taken up

        // False once no glide moves and the coefficients are the glides' values to the bit,
        // so that every run would only copy them again: the stage then filters from rest to
        // rest without looking at its glides, until something retargets or retimes them.
        bool moving = true;
    };

    std::array<Stage, maxStages> stages;

    // Every stage's glides head for the same targets (each change reaches all of them), so
    // they are kept once, with a count of the changes to each coefficient's target.
    Coefficients targets {};
    ChangeCounts targetChanges {};

    void takeUpTargets (Stage&) noexcept;
    int activeStages = 0;
    int framePhase = 0;   // samples filtered, modulo restPeriod

    /** Makes the first numStages stages active (see process()) and returns that count. */
    int activate (int numStages) noexcept;

    /** Every smoothing glide of a stage one run (runLength steps) on, as Glide::advance
        moves each, two at a time where SSE2 allows. */
    static void advanceRun (std::array<Glide, 5>& glides) noexcept;
    void advanceFrames (int numSamples) noexcept;

    /** A stretch of a call that one coefficient set (the stage's, as nextSpan() leaves them)
        filters: a run, or a settled stretch up to the next rest. After one that ends on a
        rest, small memories are set to 0. */
    struct Span
    {
        int length;
        bool endsOnRest;
    };

    /** The span that starts counted samples into the rest period (which it moves on), at
        most remaining long; where a run starts there, the stage's glides step over it. */
    static Span nextSpan (Stage& stage, int& counted, int remaining) noexcept;

    /** Two stages or more from float channels to float channels, each stage's output kept
        in double on the stack for the next. */
    void processStages (float* const* channels, int numSamples, int numStages, bool left, bool right) noexcept;

    /** One stage over numSamples samples from in to out (which may be the same channels),
        then the check for a runaway memory. */
    template <typename In, typename Out>
    void runStage (Stage& stage, const In* const* in, Out* const* out, int numSamples, bool left, bool right) noexcept;

    /** Each channel on its own, span by span from counted samples into the rest period. */
    template <typename In, typename Out>
    static void filterChannels (Stage& stage, int counted, const In* const* in, Out* const* out, int numSamples, bool left, bool right) noexcept;

    /** Both channels side by side, in the SSE2 and the AVX2 form. */
    template <typename In, typename Out>
    static void filterPairs (Stage& stage, int counted, const In* const* in, Out* const* out, int numSamples) noexcept;

    template <typename In, typename Out>
    static void filterPairsWide (Stage& stage, int counted, const In* const* in, Out* const* out, int numSamples) noexcept;

    template <typename In, typename Out>
    static void filterChannel (const Coefficients& c, Memory& memory, const In* in, Out* out, int length) noexcept;

    static void settleChannel (Memory& memory) noexcept;

    template <typename Out>
    static void restartIfRunAway (Stage& stage, Out* const* out, int numSamples, bool left, bool right) noexcept;
};
