#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Carries float values from one producer (a processor's block callback) to one consumer
    (a view's paint or timer) without locks.

    The queue is shared by reference counting, so the processor that writes it and the views
    that read it can each hold it. A total size of N holds at most N - 1 values.

    Only setTotalSize() moves the storage: call it while neither side uses the queue (in the
    owner's constructor, or under the owner's callback lock with the reader on the calling
    thread). Every other call is wait-free and allocation-free, apart from readMostRecent()
    growing its own reader-side window when asked for more than it holds. */
class LockFreeQueue : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<LockFreeQueue>;

    static constexpr int defaultTotalSize = 1000;

    /** Room for totalSize - 1 values (totalSize > 0). */
    explicit LockFreeQueue (int totalSize = defaultTotalSize);
    ~LockFreeQueue() override = default;

    /** Drops everything unread and makes room for newTotalSize - 1 values (newTotalSize > 0). */
    void setTotalSize (int newTotalSize);
    int getTotalSize() const noexcept                   { return fifo.getTotalSize(); }
    int getNumReady() const noexcept                    { return fifo.getNumReady(); }

    /** Producer side. Copies as many of the n values as fit, oldest first; the rest are
        dropped (unread values are never overwritten). A block of at least the total size
        keeps only its newest totalSize - 1 values. */
    void writeTo (const float* source, int n) noexcept;

    /** Producer side: one value, dropped when the queue is full. */
    void push (float value) noexcept                    { writeTo (&value, 1); }

    /** Consumer side. Copies up to n ready values, oldest first, as one contiguous run and
        marks them read; a shorter supply leaves the rest of destination untouched. */
    void readFrom (float* destination, int n) noexcept;

    /** Consumer side, for views that keep a ring of the newest values. Reads every ready
        value (at most the destination's length; older ones are skipped) into destination
        starting at index and wrapping to 0 at its end. Returns the number of values read;
        the caller advances its ring index by that, modulo the array length. */
    int readToArray (juce::Array<float>* destination, int index) noexcept;

    /** Consumer side: the n newest values, read before or not, oldest first; positions that
        never received a value are zero. Marks everything ready as read.

        The window is kept on the reader's side (the values are taken from the queue through
        the normal read), so this never races with the writer and never drops the queue's
        contents. A queue read this way should not also be read with the other calls, which
        would hide the values they take from the window. */
    void readMostRecent (float* destination, int n);

    /** The index of the buffer that follows the last value taken by readFrom(): a view may
        peek at getBufferValue (lastReadPosition) for the next unread value. */
    int lastReadPosition = 0;

    float getBufferValue (int index) const noexcept     { return buffer[index]; }

private:
    juce::AbstractFifo fifo { defaultTotalSize };
    juce::Array<float> buffer;

    // Reader-side window of the newest values for readMostRecent(); touched only by the reader.
    juce::Array<float> recentValues;
    int recentEnd = 0;

    void appendToRecent (const float* values, int count) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LockFreeQueue)
};
