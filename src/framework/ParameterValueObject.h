#pragma once

#include "Q_Functions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

/** How a parameter value is quantised: not at all, to a beat grid, or to a musical scale. */
enum QuantizeType
{
    QuantizeNone = 0,
    QuantizeBeat = 1,
    QuantizePitch = 2
};

/** One automation point: a value at a sample position of the block. */
struct RealTimeCurve
{
    float value = 0.0f;
    double time = 0.0;
};

/** The shared value behind every host parameter.

    Reference counted so that linked copies of a parameter (an effect re-exposing an inner
    effect's parameter, a slot mirroring a hosted plug-in) move together. It keeps the
    effective value, three range sets (plain, beat, pitch) of which the quantise mode in
    force decides, one modulation amount per modulator slot of the owning processor, the
    block's modulation (for processing and, a block later, for displays), automation points
    and the parameter's look. It knows nothing of the host, MIDI or saving.

    Threads: the audio thread writes the value, the modulation total and buffers; the message
    thread writes ranges, units, quantisation, amounts and look. Values that cross threads are
    atomics; the per-block buffers are fixed arrays so the audio thread never allocates. */
class ParameterValueObject : public juce::ReferenceCountedObject,
                             private juce::AsyncUpdater
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ParameterValueObject>;

    static constexpr int maxBlockSize = 2048;

    struct QuantProperties
    {
        bool available = false;
        juce::NormalisableRange<float> maxRange, currentRange;
        int key = 0;
        bool keySelectable = false;
        juce::String units;
        float defaultValue = 0.0f;
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void PVO_Changed (ParameterValueObject&) = 0;
    };

    ParameterValueObject();
    ~ParameterValueObject() override;

    //==========================================================================
    float getValue() const noexcept { return value.load (std::memory_order_relaxed); }
    void setValue (float v, bool notify);

    float getValueProp() const noexcept;
    void setValueProp (float proportion);

    /** The base value's position 0..1 in the maximum range, before modulation. */
    float getNormalisedValue() const noexcept { return normalisedValue.load (std::memory_order_relaxed); }
    void setNormalisedValue (float n) noexcept { normalisedValue.store (n, std::memory_order_relaxed); valuesChanged(); }

    /** A count that moves on after every change a processor's block must apply to some value:
        its base or effective value, a range, quantisation, a modulation amount or switch, a
        pending host report, modulation added outside the master's own pass (voices, an
        embedded processor). A master whose count stands still since its last full visit
        visits only the values something modulates (see ParameterBlockPass). Any thread;
        writers move it on after their write. */
    static juce::uint32 getChangeCount() noexcept { return changeCount().load (std::memory_order_acquire); }
    static void valuesChanged() noexcept { changeCount().fetch_add (1, std::memory_order_acq_rel); }

    /** When the value last changed, by juce::Time::getMillisecondCounter(). Writes in a
        processor's own pass (setValueInOwnPass) carry the time the block began instead of
        each reading the clock: a synthesizer's voices write their values once per control
        span each. */
    juce::uint32 getLastChangeMs() const noexcept { return lastChangeMs.load (std::memory_order_relaxed); }

    /** The millisecond counter as a processor's block begins, read once for the block: what
        the writes of own passes are stamped with from then on. Every processor of the process
        sets the one time, so a stamp may be another block's, at most a block old. Until a
        block sets it those writes read the clock. Audio thread. */
    static void setBlockStartMs (juce::uint32 ms) noexcept;

    /** Tells the listeners, now or through the message loop; off the message thread always the
        latter, since listeners are message-thread objects. */
    void sendMessage (bool synchronous);
    void add_PVO_Listener (Listener*);
    void remove_PVO_Listener (Listener*);

    //==========================================================================
    juce::NormalisableRange<float>& getMaxRange() noexcept     { return activeProps().maxRange; }
    juce::NormalisableRange<float>& getCurrentRange() noexcept { return activeProps().currentRange; }
    const juce::NormalisableRange<float>& getMaxRange() const noexcept     { return activeProps().maxRange; }
    const juce::NormalisableRange<float>& getCurrentRange() const noexcept { return activeProps().currentRange; }
    juce::NormalisableRange<float>& getBaseRange() noexcept    { return noneProps.maxRange; }

    void setMaxRange (float lo, float hi);
    void setRange (float lo, float hi);
    void resetToMaxRange();

    /** Fixes the maximum ranges (bounds, skew and steps, of every quantise mode) and the
        default as they are now: from then on asking to change them does nothing, while the
        current range still narrows within them. A host reads a parameter's range, skew and
        default once and keeps setting normalised values by them, so the values a processor
        shows to a host fix theirs once it is built; a processor that shares such a value
        (a voice's filter) keeps its own limits in its processing. Message thread, while the
        processor that shows it to hosts is being built. */
    void fixHostRange() noexcept                    { hostRangeFixed = true; }
    bool isHostRangeFixed() const noexcept          { return hostRangeFixed; }
    /** The current range of one mode := its maximum range, narrowed to lo..hi. */
    void setCurrentRangeOf (QuantizeType, float lo, float hi);
    void resetRanges();
    void copyRanges (const ParameterValueObject& other);
    void setSkewFactor (double skew);
    void setSkewFactorFromMidPoint (double mid);

    float getDefaultValue() const noexcept;
    void setDefaultValue (float v, bool isProportion);

    void setQProps (QuantizeType, juce::NormalisableRange<float>, int key, bool keySelectable);
    QuantProperties getQProps (QuantizeType) const;
    const QuantProperties& getActiveProps() const noexcept { return activeProps(); }

    //==========================================================================
    const juce::String& getUnits() const noexcept { return units; }
    void setCurrentUnits (const juce::String&);

    //==========================================================================
    QuantizeType getQuantizeType() const noexcept { return quantType; }
    bool isQuantizing() const noexcept      { return quantType != QuantizeNone; }
    bool isQuantizingBeat() const noexcept  { return quantType == QuantizeBeat; }
    bool isQuantizingPitch() const noexcept { return quantType == QuantizePitch; }

    BeatQuantizations::Beat getBeatQuant() const noexcept { return beatQuant; }
    MusicalScales::Scale getPitchQuant() const noexcept   { return pitchScale; }
    void setBeatQuant (BeatQuantizations::Beat);
    void setPitchQuant (MusicalScales::Scale);
    void setQKey (int key);
    int getQKey() const noexcept    { return propsOf (QuantizePitch).key; }
    float quantizeValue (float x) const noexcept;

    bool isIntegerOnly() const noexcept { return integerOnly; }
    void setIntegerOnly (bool b) noexcept { if (integerOnly != b) { integerOnly = b; valuesChanged(); } }

    //==========================================================================
    /** Modulation amount of a modulator slot; reading a slot past the end grows the list with
        zeros. Amounts are kept for the first maxModSlots slots (a processor has no more). */
    float getModScalar (int slot) noexcept;
    void setModScalar (int slot, float amount) noexcept;
    int getNumModScalars() const noexcept { return numModScalars.load (std::memory_order_acquire); }
    /** For the audio thread: the amount without growing the list (0 past its end). Inline:
        voices read a few of these in every span. */
    float readModScalar (int slot) const noexcept
    {
        return slot >= 0 && slot < getNumModScalars() ? modScalars[(size_t) slot].load (std::memory_order_relaxed) : 0.0f;
    }
    static constexpr int maxModSlots = 64;
    /** One bit per slot whose amount is not zero (bit k for slot k): lets the audio thread
        pass over a value no modulator drives without reading every amount. */
    juce::uint64 getModulatedSlots() const noexcept { return modulatedSlots.load (std::memory_order_acquire); }
    /** A count that moves on whenever any value's set of modulated slots changes, or anything
        else that changes which slots a processor's parameters read frame by frame (a
        parameter's modulation switch, the value it shares): a processor keeps what it
        gathered from its parameters while the count stands still. Any thread. */
    static juce::uint32 getModulationLayoutCount() noexcept { return modulationLayout().load (std::memory_order_acquire); }
    static void modulationLayoutChanged() noexcept { modulationLayout().fetch_add (1, std::memory_order_acq_rel); valuesChanged(); }
    /** Removes a slot's amount so later slots' amounts move down one place. */
    void removeModScalar (int slot);
    float getModScalarSum() const noexcept;

    /** Zeroes the block's modulation total and buffer. A buffer nothing wrote since its last
        clearing is left as it is: a processor clears every value's buffer at each block
        start, and most values are never modulated (so that case costs no call). */
    void clearModBuffer (int numSamples) noexcept
    {
        modTotal.store (0.0f, std::memory_order_relaxed);

        if (modBufferWritten)
            clearWrittenModBuffer (numSamples);
        else
            modBufferExtent = juce::jlimit (0, maxBlockSize, numSamples);
    }
    /** clearModBuffer for a writer that then stores every one of frames 0..numSamples-1 (a
        value it computes as 0.0f + x, so that the frames come out as a clearing and an adding
        would leave them) rather than adding into zeros: the buffer is cleared only when an
        earlier, longer block wrote past those frames. Returns the buffer, marked as written;
        for the writers of addToModTotalInOwnPass. */
    float* replaceModBufferInOwnPass (int numSamples) noexcept
    {
        modTotal.store (0.0f, std::memory_order_relaxed);

        const auto extent = juce::jlimit (0, maxBlockSize, numSamples);

        if (modBufferWritten && modBufferExtent > extent)
            clearWrittenModBuffer (modBufferExtent);

        modBufferExtent = extent;
        return getModBufferInOwnPass();
    }
    /** The block's modulation total becomes what the displays show. */
    void commitVisualModulation() noexcept;

    float getModTotal() const noexcept { return modTotal.load (std::memory_order_relaxed); }
    void addToModTotal (float d) noexcept;
    /** addToModTotal for writers the master's block pass follows anyway, which leaves the
        change count be: the master's own pass, which visits this value in every block while
        it adds to it, and a voice adding to a value its modulators drive, which the master's
        pass visits in every block while anything modulates it. */
    void addToModTotalInOwnPass (float d) noexcept { modTotal.store (getModTotal() + d, std::memory_order_relaxed); }
    /** The block's modulation, to add to: marks the buffer as written, for the next clearing.
        Writers stay within the block the last clearing was for. */
    float* getModBuffer() noexcept { valuesChanged(); return getModBufferInOwnPass(); }
    /** getModBuffer for the writers of addToModTotalInOwnPass. */
    float* getModBufferInOwnPass() noexcept { modBufferWritten = modBuffer.written = true; return modBuffer.get(); }
    /** setValue for the writers of addToModTotalInOwnPass, telling no one. A value that
        stands still costs no call. */
    void setValueInOwnPass (float v) noexcept
    {
        if (v != getValue())
            storeValueInOwnPass (v);
    }
    /** The block's modulation, to read. */
    const float* readModBuffer() const noexcept { return modBuffer.get(); }
    float getVisualModValue() const noexcept { return visualModValue.load (std::memory_order_relaxed); }

    //==========================================================================
    bool isRecording() const noexcept { return recording; }
    /** Whether changes are recorded as points (see addRealTimePoint); switched on, room for a
        block's points is made first. Message thread. */
    void setRecording (bool b);
    bool isBeingRecorded() const noexcept { return beingRecorded.load(); }
    void setBeingRecorded (bool b) noexcept { beingRecorded = b; }

    void addRealTimePoint (float v, float time);

    /** Moves the recorded points into out, oldest first, and forgets them: how a processor's
        block takes the presses of a trigger parameter. Allocates nothing while out has room. */
    void takeRealTimePoints (juce::Array<RealTimeCurve>& out);
    const float* buildAutomationCurve (int numSamples, int sampleRate);
    int getNumAutomationPoints() const;

    //==========================================================================
    void setIconPath (const juce::Path& p)   { makeIconPaths().off = p; }
    void setOnIconPath (const juce::Path& p) { makeIconPaths().on = p; }
    void setColor (juce::Colour c, bool full);
    juce::Colour getColor() const noexcept { return colour.withAlpha (1.0f); }
    /** Whether a colour was given: getColor() hides the alpha of "no colour". */
    bool hasColor() const noexcept { return colour.getAlpha() != 0; }
    std::unique_ptr<juce::DrawablePath> getIcon() const;
    std::unique_ptr<juce::DrawablePath> getOnIcon() const;

    //==========================================================================
    juce::Value gesturing { juce::var (false) };
    juce::Value enabled { juce::var (true) };

private:
    /** Moves the change count on when it goes out of scope: after every write of the function
        that holds it, on every way out. */
    struct ChangeAfterward
    {
        ChangeAfterward() = default;
        ~ChangeAfterward() { valuesChanged(); }
        JUCE_DECLARE_NON_COPYABLE (ChangeAfterward)
    };

    void handleAsyncUpdate() override;
    void callListeners();
    void storeValue (float v, bool notify);
    void storeValueInOwnPass (float v) noexcept;
    void clearWrittenModBuffer (int numSamples) noexcept;
    void clampToCurrentRange();

    // Most values never quantise: their blocks read the plain properties without a call.
    QuantProperties& activeProps() noexcept             { return quantType == QuantizeNone ? noneProps : madeActiveProps(); }
    const QuantProperties& activeProps() const noexcept { return quantType == QuantizeNone ? noneProps : propsOf (quantType); }
    QuantProperties& madeActiveProps() noexcept;
    QuantProperties& defaultSlot() noexcept;
    const QuantProperties& defaultSlot() const noexcept;

    /** The properties of a kind, as they are: a quantised kind not yet made reads as its
        defaults, which every value shares. */
    const QuantProperties& propsOf (QuantizeType) const noexcept;
    /** The properties of a kind, to write: a quantised kind is made first. Message thread;
        a value is quantised (and its block reads the kind's properties) only once its kind
        is made. */
    QuantProperties& madeProps (QuantizeType);
    bool isMade (QuantizeType t) const noexcept
    {
        return (t == QuantizeBeat ? beatProps : pitchProps).load (std::memory_order_acquire) != nullptr;
    }

    juce::Array<float> automationCurve;

    /** The paths of a switch's icons, made when one is given: most values have no icon.
        Their strokes follow the colour once one is set (setColor), white before. */
    struct IconPaths
    {
        juce::Path off, on;
    };
    IconPaths& makeIconPaths();
    std::unique_ptr<IconPaths> iconPaths;
    juce::Colour colour { 0x00ffffff };
    bool strokesFollowColour = false, offStrokeInFullColour = true;
    juce::String units;
    BeatQuantizations::Beat beatQuant = 0;
    MusicalScales::Scale pitchScale = MusicalScales::none;
    bool integerOnly = false;
    // Fixed storage: the audio thread reads the amounts while editors change them.
    std::array<std::atomic<float>, maxModSlots> modScalars {};
    std::atomic<int> numModScalars { 0 };
    std::atomic<juce::uint64> modulatedSlots { 0 };
    void refreshModulatedSlots() noexcept;
    static std::atomic<juce::uint32>& modulationLayout() noexcept;
    static std::atomic<juce::uint32>& changeCount() noexcept;
    std::atomic<float> normalisedValue { 0.0f };
    std::atomic<bool> beingRecorded { false };
    std::atomic<float> value { 0.0f };
    bool recording = false;

    float smoothCurrent = 0.0f, smoothTarget = 0.0f, smoothStep = 0.0f;
    int smoothCountdown = 0, stepsToTarget = 0;
    double lastSampleRate = 0.0;

    std::atomic<float> modTotal { 0.0f };

    /** Zeroed storage for one modulation buffer, handed out from large blocks whose pages the
        system maps only once they are written: a parameter nothing modulates (most of the
        thousand or so an instance has) never costs its buffer's memory. */
    struct PooledBuffer
    {
        PooledBuffer();
        ~PooledBuffer();
        float* get() const noexcept { return data; }

        /** Set by whoever may write the buffer: a buffer never written goes back to the pool
            as it came, all zeros. */
        bool written = false;

    private:
        float* data;
        JUCE_DECLARE_NON_COPYABLE (PooledBuffer)
    };

    PooledBuffer modBuffer;
    bool modBufferWritten = false;   // audio thread: written since the last clearing
    int modBufferExtent = 0;         // audio thread: the frames the last clearing was for
    std::atomic<float> visualModValue { 0.0f };

    // Most values are never quantised: the beat and pitch kinds are made when first set up.
    QuantProperties noneProps;
    std::atomic<QuantProperties*> beatProps { nullptr }, pitchProps { nullptr };
    QuantizeType quantType = QuantizeNone;
    bool hostRangeFixed = false;

    juce::Array<Listener*> listeners;
    std::atomic<juce::uint32> lastChangeMs { 0 };

    juce::CriticalSection automationLock;
    juce::Array<RealTimeCurve> automationPoints;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterValueObject)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterValueObject)
};
