/*
 * Keeps one parameter's value with its ranges, quantisation, modulation amounts, recorded
 * automation points and icons. Ordinary edits go through storeValue, which stamps the change time
 * and tells listeners if asked, while storeValueInOwnPass tells none. Ranges, units and defaults
 * are held per quantise kind, and the beat and pitch sets are made only when first written.
 * Modulation runs beside the value, as amounts per slot, a mask of the non-zero ones, a running
 * total and a buffer borrowed from a process-wide pool. Recorded points are kept under a lock
 * until they are taken or rendered into a smoothed curve.
 */
#include "ParameterValueObject.h"

#include "Tolerance.h"

#include <cstdlib>

#include <sys/mman.h>
#include <mutex>
#include <vector>

namespace
{
    juce::NormalisableRange<float> rangeOf (float lo, float hi) { return { lo, hi }; }

    ParameterValueObject::QuantProperties propsWith (float lo, float hi, const char* units)
    {
        ParameterValueObject::QuantProperties p;
        p.maxRange = rangeOf (lo, hi);
        p.currentRange = rangeOf (lo, hi);
        p.units = units;
        return p;
    }

    /** A quantised kind's properties until a value makes its own: shared, never written. */
    const ParameterValueObject::QuantProperties& defaultProps (QuantizeType t)
    {
        // Both statics are built on the first call, whichever kind is asked for, so the
        // constructor's one call readies both. Any kind but beat gets the pitch defaults, so
        // propsOf and madeProps deal with QuantizeNone before coming here.
        static const auto beat = propsWith (0.015625f, 4.0f, "meas");
        static const auto pitch = propsWith (-24.0f, 24.0f, "semis");
        return t == QuantizeBeat ? beat : pitch;
    }
}

namespace ParameterValueObjectDetail
{
    /** Modulation buffers, carved out of zeroed blocks of many buffers. A returned buffer that
        was written is cleared when it is handed out again (not when it comes back: the many
        that come back as a process ends would all be written for nothing); one that never was
        is still all zeros, and is handed out as it is, so that its pages stay unmapped if they
        never were mapped. Never freed: the few blocks an instance needs live as long as the
        process. */
    class ModBufferPool
    {
    public:
        static ModBufferPool& get()
        {
            static auto* pool = new ModBufferPool();   // outlives every parameter, even static ones
            return *pool;
        }

        float* acquire()
        {
            const std::lock_guard<std::mutex> lock (mutex);

            // The order saves work and memory: a clean buffer needs no clearing, a written one has
            // pages already in memory, and only then is an untouched buffer used or a new block
            // mapped.
            if (! returnedClean.empty())
            {
                auto* buffer = returnedClean.back();
                returnedClean.pop_back();
                return buffer;
            }

            if (! returnedWritten.empty())
            {
                auto* buffer = returnedWritten.back();
                returnedWritten.pop_back();
                std::fill (buffer, buffer + bufferFloats, 0.0f);
                return buffer;
            }

            if (fresh.empty())
            {
                // Straight from the system: its pages are zeros that cost no memory until they
                // are written. (calloc gives such pages only while the allocator maps blocks of
                // this size on its own, which it stops doing once a larger block is freed; it
                // then clears the block, and every buffer of it takes up memory at once.)
                auto* block = static_cast<float*> (::mmap (nullptr, blockBytes, PROT_READ | PROT_WRITE,
                                                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
                // mmap reports failure as MAP_FAILED, not null. The exception leaves through
                // PooledBuffer's constructor.
                if (block == MAP_FAILED)
                    throw std::bad_alloc();

                // Pushed from the highest buffer down, so that pop_back hands them out in rising
                // address order.
                for (size_t i = buffersPerBlock; i-- > 0;)
                    fresh.push_back (block + i * bufferFloats);

                // Either list may come to hold all buffers carved so far, 64 after a second block,
                // so each reserves for the full number. That keeps push_back in release from
                // allocating inside a noexcept function.
                carved += buffersPerBlock;
                returnedClean.reserve (carved);
                returnedWritten.reserve (carved);
            }

            auto* buffer = fresh.back();
            fresh.pop_back();
            return buffer;
        }

        void release (float* buffer, bool written) noexcept
        {
            // Room was reserved when the buffer's block was carved.
            const std::lock_guard<std::mutex> lock (mutex);
            (written ? returnedWritten : returnedClean).push_back (buffer);
        }

    private:
        static constexpr size_t bufferFloats = (size_t) ParameterValueObject::maxBlockSize;
        static constexpr size_t buffersPerBlock = 32;
        static constexpr size_t blockBytes = buffersPerBlock * bufferFloats * sizeof (float);

        std::mutex mutex;
        // All three lists and carved are guarded by mutex. A buffer is in one list, or in none
        // while a PooledBuffer holds it.
        std::vector<float*> fresh, returnedClean, returnedWritten;
        size_t carved = 0;
    };
}

ParameterValueObject::PooledBuffer::PooledBuffer()
    : data (ParameterValueObjectDetail::ModBufferPool::get().acquire())
{
}

ParameterValueObject::PooledBuffer::~PooledBuffer()
{
    // The written flag must be true if anything was stored in the buffer: one released as clean is
    // handed out again without being cleared.
    ParameterValueObjectDetail::ModBufferPool::get().release (data, written);
}

ParameterValueObject::ParameterValueObject()
{
    noneProps = propsWith (0.0f, 1.0f, "");
    defaultProps (QuantizeBeat);   // made here, never first on an audio thread
}

ParameterValueObject::~ParameterValueObject()
{
    // Cancelled first, so that no pending update reaches an object whose members are being torn
    // down. Clearing masterReference then turns weak references to this value null. Either
    // properties pointer may be null if its kind was never made, which delete accepts.
    cancelPendingUpdate();
    listeners.clear();
    masterReference.clear();
    delete beatProps.load();
    delete pitchProps.load();
}

// Only reads: a kind that was never made answers with the shared defaults, so asking for it
// allocates nothing.
const ParameterValueObject::QuantProperties& ParameterValueObject::propsOf (QuantizeType t) const noexcept
{
    if (t != QuantizeBeat && t != QuantizePitch)
        return noneProps;

    const auto* made = (t == QuantizeBeat ? beatProps : pitchProps).load (std::memory_order_acquire);
    return made != nullptr ? *made : defaultProps (t);
}

// Gives properties that may be written, copying the shared defaults on first use. The pointer is
// published only once the copy is complete, so a concurrent propsOf sees either the defaults or
// the whole copy. A made object stays until the destructor, so references to it remain valid. The
// check and the store are separate steps, so a kind must be made by one thread at a time.
ParameterValueObject::QuantProperties& ParameterValueObject::madeProps (QuantizeType t)
{
    if (t != QuantizeBeat && t != QuantizePitch)
        return noneProps;

    auto& slot = t == QuantizeBeat ? beatProps : pitchProps;

    if (auto* made = slot.load (std::memory_order_acquire))
        return *made;

    auto* made = new QuantProperties (defaultProps (t));
    slot.store (made, std::memory_order_release);
    return *made;
}

//==============================================================================
ParameterValueObject::QuantProperties& ParameterValueObject::madeActiveProps() noexcept
{
    // A quantise mode is only ever set with its kind made (setBeatQuant, setPitchQuant).
    return madeProps (quantType);
}

// The default follows the quantisation setting rather than the mode in force.
ParameterValueObject::QuantProperties& ParameterValueObject::defaultSlot() noexcept
{
    // The two can differ: resetRanges sets quantType to QuantizeNone but leaves beatQuant, and the
    // default then still comes from the beat properties.
    return madeProps (beatQuant != 0 ? QuantizeBeat : pitchScale == MusicalScales::none ? QuantizeNone : QuantizePitch);
}

const ParameterValueObject::QuantProperties& ParameterValueObject::defaultSlot() const noexcept
{
    return propsOf (beatQuant != 0 ? QuantizeBeat : pitchScale == MusicalScales::none ? QuantizeNone : QuantizePitch);
}

//==============================================================================
void ParameterValueObject::storeValue (float v, bool notify)
{
    // A local, so it is destroyed as the function leaves, after the stores and any listener calls.
    const ChangeAfterward changed;
    value.store (v, std::memory_order_relaxed);
    lastChangeMs.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);

    if (notify)
        sendMessage (true);
}

namespace
{
    // Zero until a block sets it (see setBlockStartMs).
    std::atomic<juce::uint32> blockStartMs { 0 };
}

// One time serves all values in the process, so it has to be renewed for each block, or later
// stores are stamped with an old start.
void ParameterValueObject::setBlockStartMs (juce::uint32 ms) noexcept
{
    blockStartMs.store (ms, std::memory_order_relaxed);
}

void ParameterValueObject::storeValueInOwnPass (float v) noexcept
{
    value.store (v, std::memory_order_relaxed);

    // The clock costs a system call's worth of time; an own pass runs in a block, whose
    // start it takes instead.
    const auto blockStart = blockStartMs.load (std::memory_order_relaxed);
    // Zero stands for no block start, so until one is set the clock is read after all.
    lastChangeMs.store (blockStart != 0 ? blockStart : juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
}

void ParameterValueObject::setValue (float v, bool notify)
{
    // An equal value leaves lastChangeMs and the listeners alone, which also stops a listener that
    // sets the value it was just told from looping. No range is applied here; clampToCurrentRange
    // does that.
    if (v == getValue())
        return;

    storeValue (v, notify);
}

// The position is linear and takes no account of the range's skew: 6 in -24..24 gives 30 / 48 =
// 0.625. The range must not be empty, as its length is the divisor, and a value outside it gives a
// result outside 0..1.
float ParameterValueObject::getValueProp() const noexcept
{
    const auto& r = getCurrentRange();
    return (getValue() - r.start) / (r.end - r.start);
}

void ParameterValueObject::setValueProp (float p)
{
    const auto& r = getCurrentRange();
    // The inverse of getValueProp: 0.625 in -24..24 gives -24 + 0.625 * 48 = 6. The proportion is
    // not limited to 0..1.
    const auto v = r.start + p * (r.end - r.start);

    if (v != getValue())
        storeValue (v, true);
}

void ParameterValueObject::sendMessage (bool synchronous)
{
    if (listeners.isEmpty())
        return;

    // Listeners are views and other message-thread objects: from any other thread they are
    // told later, on the message thread.
    if (synchronous && juce::MessageManager::existsAndIsCurrentThread())
        callListeners();
    else
        triggerAsyncUpdate();
}

// AsyncUpdater merges triggers that arrive before this runs into one call, so a listener should
// read the current value and not count on one call per change.
void ParameterValueObject::handleAsyncUpdate()
{
    callListeners();
}

// Walking down by index keeps the entries still to be told in place when the current one goes. If
// a callback removes more than itself, Array's operator[] gives null past the end and the loop
// passes over it.
void ParameterValueObject::callListeners()
{
    // Newest first; a listener may remove itself while being told.
    for (int i = listeners.size(); --i >= 0;)
        if (auto* l = listeners[i])
            l->PVO_Changed (*this);
}

// A listener added twice is told once, and one removal is enough.
void ParameterValueObject::add_PVO_Listener (Listener* l)
{
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void ParameterValueObject::remove_PVO_Listener (Listener* l)
{
    listeners.removeFirstMatchingValue (l);
}

//==============================================================================
void ParameterValueObject::setMaxRange (float lo, float hi)
{
    const ChangeAfterward changed;
    auto& p = activeProps();

    if (hostRangeFixed)
        return;

    // Asking again for the range a value has writes nothing: controls re-apply their ranges
    // on every change message, while another thread may be reading them.
    if (p.maxRange.start == lo && p.maxRange.end == hi && p.currentRange.start == lo && p.currentRange.end == hi)
        return;

    // Only the ends are written, so a skew set earlier survives the new range; assigning a fresh
    // range would put it back to 1.
    p.maxRange.start = lo;
    p.maxRange.end = hi;
    p.currentRange.start = lo;
    p.currentRange.end = hi;
}

void ParameterValueObject::setRange (float lo, float hi)
{
    const ChangeAfterward changed;
    auto& r = getCurrentRange();

    // With a range fixed by the host, the current range may only narrow within the maximum: asking
    // for -0.5..0.5 inside 0..1 gives 0..0.5. The value itself is not moved.
    if (hostRangeFixed)
    {
        const auto& maxRange = getMaxRange();
        lo = juce::jlimit (maxRange.start, maxRange.end, lo);
        hi = juce::jlimit (maxRange.start, maxRange.end, hi);
    }

    r.start = lo;
    r.end = hi;
}

void ParameterValueObject::resetToMaxRange()
{
    const ChangeAfterward changed;
    auto& p = activeProps();
    // Copies the whole range, skew included, where setRange moves only the ends.
    p.currentRange = p.maxRange;
}

void ParameterValueObject::setCurrentRangeOf (QuantizeType t, float lo, float hi)
{
    const ChangeAfterward changed;
    auto& p = madeProps (t);
    // Copied whole first, so that the skew and interval come from the maximum range, and then
    // given its own ends. This writes kind t whether or not it is the active one.
    p.currentRange = p.maxRange;
    p.currentRange.start = lo;
    p.currentRange.end = hi;
}

void ParameterValueObject::resetRanges()
{
    const ChangeAfterward changed;
    if (hostRangeFixed)
        return;

    noneProps.maxRange = rangeOf (0.0f, 1.0f);
    noneProps.currentRange = rangeOf (0.0f, 1.0f);
    // Beat and pitch properties, beatQuant, pitchScale and the units all stay as they were; only
    // the unquantised ranges and the mode are reset.
    quantType = QuantizeNone;
}

void ParameterValueObject::copyRanges (const ParameterValueObject& other)
{
    const ChangeAfterward changed;
    if (hostRangeFixed)
        return;

    // Only properties are copied: the value, quantType, beatQuant and pitchScale stay this
    // object's own.
    noneProps = other.noneProps;

    // A kind the other never made is at its defaults; one made here stays made.
    for (auto t : { QuantizeBeat, QuantizePitch })
        if (other.isMade (t) || isMade (t))
            madeProps (t) = other.propsOf (t);
}

void ParameterValueObject::setSkewFactor (double skew)
{
    const ChangeAfterward changed;
    if (! hostRangeFixed)
        getMaxRange().skew = (float) skew;
}

void ParameterValueObject::setSkewFactorFromMidPoint (double mid)
{
    const ChangeAfterward changed;
    if (hostRangeFixed)
        return;

    auto& r = getMaxRange();
    r.symmetricSkew = false;
    // Solves proportion ^ skew = 0.5 for the skew: with 0..100 and mid 25, log 0.5 / log 0.25 =
    // 0.5, and 0.25 ^ 0.5 is 0.5. The mid point must lie strictly between the ends, or the
    // logarithm is undefined or zero. The formula holds for a skew from one end, hence
    // symmetricSkew is switched off.
    r.skew = std::log (0.5f) / std::log (((float) mid - r.start) / (r.end - r.start));
}

float ParameterValueObject::getDefaultValue() const noexcept
{
    return defaultSlot().defaultValue;
}

void ParameterValueObject::setDefaultValue (float v, bool isProportion)
{
    const ChangeAfterward changed;
    if (hostRangeFixed)
        return;

    // Defaults are kept as a linear proportion of the maximum range, so a plain 6 in -24..24 is
    // stored as 0.625. getDefaultValue hands back that proportion, not the plain value.
    if (! isProportion)
    {
        const auto& r = getMaxRange();
        v = (v - r.start) / (r.end - r.start);
    }

    defaultSlot().defaultValue = v;
}

// Describes a kind without switching to it: quantType changes only through setBeatQuant,
// setPitchQuant and resetRanges. The key arguments count for QuantizePitch alone.
void ParameterValueObject::setQProps (QuantizeType t, juce::NormalisableRange<float> r, int key, bool keySelectable)
{
    const ChangeAfterward changed;
    if (hostRangeFixed)
        return;

    // The quantised kinds become available with their unit; every kind takes the range whole.
    const auto offer = [&r] (QuantProperties& props, const char* units)
    {
        props.available = true;
        props.units = units;
        props.maxRange = r;
        props.currentRange = r;
    };

    switch (t)
    {
        case QuantizeNone:
            noneProps.maxRange = r;
            noneProps.currentRange = r;
            break;

        case QuantizeBeat:
            offer (madeProps (QuantizeBeat), "meas");
            break;

        case QuantizePitch:
        {
            auto& pitch = madeProps (QuantizePitch);
            offer (pitch, "semis");
            pitch.key = key;
            pitch.keySelectable = keySelectable;
            break;
        }

        default:
            break;
    }
}

ParameterValueObject::QuantProperties ParameterValueObject::getQProps (QuantizeType t) const
{
    // Returned as a copy, so a caller's changes cannot reach the shared defaults.
    return propsOf (t);
}

void ParameterValueObject::setQKey (int key)
{
    // Makes the pitch properties if need be, so a key set before any scale is kept. quantizeValue
    // uses it only when no beat grid is set.
    madeProps (QuantizePitch).key = key;
    valuesChanged();
}

//==============================================================================
void ParameterValueObject::setCurrentUnits (const juce::String& u)
{
    const ChangeAfterward changed;
    if (u == units)
        return;

    units = u;
    // Remembered here as well, so that setBeatQuant and setPitchQuant can bring the unit back when
    // quantising is switched off.
    noneProps.units = u;
}

//==============================================================================
void ParameterValueObject::clampToCurrentRange()
{
    const ChangeAfterward changed;
    const auto& r = getCurrentRange();
    const auto lo = r.start, hi = r.end;
    // Read once, so that the test and the result rest on the same value even if another thread
    // stores in between. An upper end below the lower one counts as equal to it: with 4..1 the
    // result is 4 whatever the value.
    const auto current = getValue();
    const auto v = current < lo ? lo : std::min (std::max (lo, hi), current);

    if (v != current)
        storeValue (v, true);
}

void ParameterValueObject::setBeatQuant (BeatQuantizations::Beat b)
{
    const ChangeAfterward changed;
    // "All ints" is not a grid: it makes the value integer-only and leaves the grid alone.
    if (b == 6 || b == 9)
    {
        integerOnly = true;
        return;
    }

    beatQuant = b;

    if (b != 0)
    {
        auto& beat = madeProps (QuantizeBeat);
        quantType = QuantizeBeat;
        beat.available = true;
        // A grid and a scale exclude each other. quantizeValue and defaultSlot test beatQuant
        // first, so a scale left set would be hidden by the grid.
        pitchScale = MusicalScales::none;
        beat.units = "meas";
        units = "meas";
    }
    else
    {
        quantType = QuantizeNone;
        units = noneProps.units;
    }

    // The new mode may bring a narrower range: a value of 10 semitones, switched to a beat grid at
    // its default range, becomes 4.
    clampToCurrentRange();
}

void ParameterValueObject::setPitchQuant (MusicalScales::Scale s)
{
    const ChangeAfterward changed;
    pitchScale = s;

    if (s == MusicalScales::none)
    {
        quantType = QuantizeNone;
        units = noneProps.units;
    }
    else
    {
        auto& pitch = madeProps (QuantizePitch);
        pitch.available = true;
        quantType = QuantizePitch;
        pitch.units = "semis";
        units = "semis";
        // Choosing a scale opens the current range to the full maximum, whereas setBeatQuant keeps
        // the current range the beat kind had.
        pitch.currentRange.start = pitch.maxRange.start;
        pitch.currentRange.end = pitch.maxRange.end;
        beatQuant = 0;
    }

    clampToCurrentRange();
}

// The beat grid wins over the scale, and a scale numbered below 2 passes x through. The result is
// not limited to the range.
float ParameterValueObject::quantizeValue (float x) const noexcept
{
    if (beatQuant != 0)
        return (float) Q_Functions::Quantize ((double) x, beatQuant);

    if (pitchScale >= 2)
        return Q_Functions::snapToScale (x, pitchScale, propsOf (QuantizePitch).key);

    return x;
}

//==============================================================================
float ParameterValueObject::getModScalar (int slot) noexcept
{
    if (slot < 0 || slot >= maxModSlots)
        return 0.0f;

    // Asking for a slot counts as using it: a request for slot 5 on a value with two slots raises
    // the count to 6. The sum and the mask rebuild then include it.
    if (getNumModScalars() <= slot)
        numModScalars.store (slot + 1, std::memory_order_release);

    return modScalars[(size_t) slot].load (std::memory_order_relaxed);
}

void ParameterValueObject::setModScalar (int slot, float amount) noexcept
{
    const ChangeAfterward changed;
    if (slot < 0 || slot >= maxModSlots)
        return;

    modScalars[(size_t) slot].store (amount, std::memory_order_relaxed);
    if (getNumModScalars() <= slot)
        numModScalars.store (slot + 1, std::memory_order_release);

    // After the amount: a reader that sees the bit also sees the amount.
    const auto bit = juce::uint64 (1) << slot;
    // Both operations return the mask as it was before, so the slot's old state is known without a
    // second read. The mask has 64 bits, so maxModSlots must not exceed 64.
    const auto before = amount != 0.0f ? modulatedSlots.fetch_or (bit, std::memory_order_acq_rel)
                                       : modulatedSlots.fetch_and (~bit, std::memory_order_acq_rel);
    // Only a change between zero and non-zero alters the layout: 0 to 0.5 does, 0.5 to 0.7 does
    // not.
    if (((before & bit) != 0) != (amount != 0.0f))
        modulationLayoutChanged();
}

void ParameterValueObject::refreshModulatedSlots() noexcept
{
    // Rebuilt from the amounts, as removing a slot shifts all those above it: amounts 0.5, 0 and
    // 0.2 give bits 0 and 2, a mask of 5.
    juce::uint64 bits = 0;
    for (int i = 0; i < getNumModScalars(); ++i)
        if (modScalars[(size_t) i].load (std::memory_order_relaxed) != 0.0f)
            bits |= juce::uint64 (1) << i;

    if (modulatedSlots.exchange (bits, std::memory_order_acq_rel) != bits)
        modulationLayoutChanged();
}

// One counter for all values in the process: it can show that something changed, not which value.
// Being local to the function, it is ready even for a value with static storage.
std::atomic<juce::uint32>& ParameterValueObject::changeCount() noexcept
{
    static std::atomic<juce::uint32> count { 0 };
    return count;
}

std::atomic<juce::uint32>& ParameterValueObject::modulationLayout() noexcept
{
    static std::atomic<juce::uint32> count { 0 };
    return count;
}

void ParameterValueObject::removeModScalar (int slot)
{
    const ChangeAfterward changed;
    const auto n = getNumModScalars();
    if (slot < 0 || slot >= n)
        return;

    // Slots above the removed one move down by one: 0.1, 0.2, 0.3 without slot 0 becomes 0.2, 0.3,
    // so whoever holds a higher slot number must lower it too.
    for (int i = slot; i < n - 1; ++i)
        modScalars[(size_t) i].store (modScalars[(size_t) i + 1].load());

    // Zeroed so that the slot starts without an amount if the count grows again. The count drops
    // before the mask is rebuilt, because the rebuild goes by the count.
    modScalars[(size_t) n - 1].store (0.0f);
    numModScalars.store (n - 1, std::memory_order_release);
    refreshModulatedSlots();
}

float ParameterValueObject::getModScalarSum() const noexcept
{
    float sum = 0.0f;
    for (int i = 0; i < getNumModScalars(); ++i)
        sum += modScalars[(size_t) i].load (std::memory_order_relaxed);
    return sum;
}

void ParameterValueObject::clearWrittenModBuffer (int numSamples) noexcept
{
    // What was written lies within the block of the last clearing, or of this one.
    const auto extent = juce::jlimit (0, maxBlockSize, numSamples);
    // After a block of 512 samples, a block of 128 still clears 512, since the older writes may
    // reach that far; the next clearing then starts from an extent of 128.
    std::fill (modBuffer.get(), modBuffer.get() + juce::jmax (extent, modBufferExtent), 0.0f);

    modBufferWritten = false;
    modBufferExtent = extent;
}

void ParameterValueObject::commitVisualModulation() noexcept
{
    visualModValue.store (getModTotal(), std::memory_order_relaxed);
}

void ParameterValueObject::addToModTotal (float d) noexcept
{
    const ChangeAfterward changed;
    // A load followed by a store, not one atomic step, so additions must come from one thread at a
    // time or one could be lost.
    modTotal.store (getModTotal() + d, std::memory_order_relaxed);
}

//==============================================================================
void ParameterValueObject::setRecording (bool b)
{
    // Only a recording value takes points, most of them from the audio thread (MIDI learn).
    if (b)
    {
        const juce::ScopedLock sl (automationLock);
        // Room is made before recording is switched on, so the first ten points need no
        // allocation. Switching it off keeps the points already taken.
        automationPoints.ensureStorageAllocated (10);
    }

    recording = b;
}

void ParameterValueObject::addRealTimePoint (float v, float time)
{
    const ChangeAfterward changed;
    {
        const juce::ScopedLock sl (automationLock);

        // The first point at a given time wins: a second one is dropped and leaves the value and
        // the change time alone.
        for (const auto& p : automationPoints)
            if (p.time == (double) time)
                return;

        // Kept in time order. Points arrive in order almost always, so this is an append, and
        // the audio thread (MIDI learn) allocates nothing.
        auto at = automationPoints.size();
        while (at > 0 && automationPoints.getReference (at - 1).time > (double) time)
            --at;
        automationPoints.insert (at, { v, (double) time });

        // Follows the point latest in time, not the one just added: a point at time 2 arriving
        // after one at time 3 leaves the value as it was.
        value.store (automationPoints.getLast().value, std::memory_order_relaxed);
    }

    lastChangeMs.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
}

void ParameterValueObject::takeRealTimePoints (juce::Array<RealTimeCurve>& out)
{
    out.clearQuick();

    const juce::ScopedLock sl (automationLock);
    for (const auto& p : automationPoints)
        out.add (p);
    // Emptied under the same lock as the copy, so no point is lost between the two. clearQuick
    // keeps the storage, so the next points need no allocation.
    automationPoints.clearQuick();
}

int ParameterValueObject::getNumAutomationPoints() const
{
    const juce::ScopedLock sl (automationLock);
    return automationPoints.size();
}

// Renders points into n samples, reading their times as sample positions in the block, and removes
// each as it is used. The smoothing state carries over to the next call. The returned memory
// belongs to this object and is overwritten by the next call, or moved if that asks for more
// samples.
const float* ParameterValueObject::buildAutomationCurve (int n, int sampleRate)
{
    if (automationCurve.size() < n)
        automationCurve.resize (n);

    const juce::ScopedLock sl (automationLock);

    // The loop below looks only at the first point, so it relies on this order.
    std::stable_sort (automationPoints.begin(), automationPoints.end(),
                      [] (const RealTimeCurve& a, const RealTimeCurve& b) { return a.time < b.time; });

    while (! automationPoints.isEmpty() && automationPoints.getReference (0).time < 0.0)
        automationPoints.remove (0);

    if (! automationPoints.isEmpty() && automationPoints.getReference (0).time > (double) n)
        automationPoints.remove (0);

    if ((double) sampleRate != lastSampleRate)
    {
        lastSampleRate = sampleRate;
        // The ramp lasts half a millisecond: 22 samples at 44100 Hz. Below 2000 Hz it comes to 0,
        // and the value then jumps. A new rate also ends a ramp under way at its target.
        stepsToTarget = (int) std::floor (sampleRate * 0.0005);
        smoothCurrent = smoothTarget;
        smoothCountdown = 0;
    }

    auto* out = automationCurve.getRawDataPointer();

    for (int i = 0; i < n; ++i)
    {
        // At most one point is taken per sample: points at 3.2 and 3.7 take effect at samples 4
        // and 5.
        if (! automationPoints.isEmpty() && automationPoints.getReference (0).time <= (double) i)
        {
            const auto v = automationPoints.getReference (0).value;

            if (! approxEqual (v, smoothTarget))
            {
                if (stepsToTarget <= 0)
                {
                    smoothCurrent = smoothTarget = v;
                }
                else
                {
                    smoothTarget = v;
                    smoothCountdown = stepsToTarget;
                    // Measured from where the ramp stands, not from the old target, so a point
                    // that arrives mid-ramp causes no jump. Going from 0 to 0.44 in 22 steps adds
                    // 0.02 per sample.
                    smoothStep = (v - smoothCurrent) / (float) stepsToTarget;
                }
            }

            automationPoints.remove (0);
        }

        float output;
        if (smoothCountdown <= 0)
        {
            output = smoothTarget;
        }
        else
        {
            --smoothCountdown;
            // The last step lands on the target itself, so rounding from the repeated additions
            // does not remain.
            smoothCurrent = smoothCountdown == 0 ? smoothTarget : smoothCurrent + smoothStep;
            output = smoothCurrent;
        }

        out[i] = output;
    }

    return out;
}

//==============================================================================
void ParameterValueObject::setColor (juce::Colour c, bool full)
{
    colour = c;
    // Without this the icons are drawn in white, whatever the colour. The full flag affects the
    // off icon alone.
    strokesFollowColour = true;
    offStrokeInFullColour = full;
}

// Made on first request, so a value without icons holds only a null pointer; getIcon and getOnIcon
// then return an empty drawing.
ParameterValueObject::IconPaths& ParameterValueObject::makeIconPaths()
{
    if (iconPaths == nullptr)
        iconPaths = std::make_unique<IconPaths>();

    return *iconPaths;
}

namespace
{
    std::unique_ptr<juce::DrawablePath> makeIcon (const juce::Path* path, juce::Colour stroke)
    {
        auto d = std::make_unique<juce::DrawablePath>();
        d->setPath (path != nullptr ? *path : juce::Path());
        // A fully transparent fill, so only the outline shows.
        d->setFill (juce::Colour (0x00000000));
        d->setStrokeFill (stroke);
        d->setStrokeType (juce::PathStrokeType (1.75f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        return d;
    }
}

std::unique_ptr<juce::DrawablePath> ParameterValueObject::getIcon() const
{
    // Three cases: white when no colour was set, the full colour if asked for, or else the colour
    // at a third of its own alpha, which sets the off icon apart from the on icon.
    const auto stroke = ! strokesFollowColour ? juce::Colours::white
                                              : (offStrokeInFullColour ? colour : colour.withMultipliedAlpha (0.33f));
    return makeIcon (iconPaths != nullptr ? &iconPaths->off : nullptr, stroke);
}

std::unique_ptr<juce::DrawablePath> ParameterValueObject::getOnIcon() const
{
    return makeIcon (iconPaths != nullptr ? &iconPaths->on : nullptr, strokesFollowColour ? colour : juce::Colours::white);
}
