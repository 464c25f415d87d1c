/*
 * Passes float values from one writer to one reader through a ring buffer, without locks. The fifo
 * hands out index ranges and the methods copy the values in at most two runs, because a range may
 * wrap past the end of the buffer. The reader can take values in order, into a ring of its own, or
 * as a window of the latest ones; each way consumes them, so a value taken by one is not seen by
 * the others.
 */
#include "LockFreeQueue.h"

LockFreeQueue::LockFreeQueue (int totalSize)
{
    setTotalSize (totalSize);
}

// Replaces the storage and resets the indices, so neither side may be reading or writing
// meanwhile.
void LockFreeQueue::setTotalSize (int newTotalSize)
{
    jassert (newTotalSize > 0);
    newTotalSize = juce::jmax (1, newTotalSize);

    fifo.setTotalSize (newTotalSize);
    fifo.reset();

    buffer.clearQuick();
    buffer.insertMultiple (0, 0.0f, newTotalSize);

    // The reader's window is made by the first readMostRecent(): most queues are never read so.
    recentValues.clear();
    recentEnd = 0;
}

// One slot stays free, so a size of 8 holds 7 values, and a block of 10 loses its first 3. If
// unread values leave less room than the block needs, the end of the block is dropped and the
// unread values stay.
void LockFreeQueue::writeTo (const float* source, int n) noexcept
{
    if (n <= 0)
        return;

    // A block as long as the queue cannot fit: its newest values are the ones worth showing.
    const auto capacity = fifo.getTotalSize() - 1;

    if (n > capacity)
    {
        source += n - capacity;
        n = capacity;
    }

    int start1, size1, start2, size2;
    fifo.prepareToWrite (n, start1, size1, start2, size2);

    auto* data = buffer.getRawDataPointer();

    if (size1 > 0)
        juce::FloatVectorOperations::copy (data + start1, source, size1);

    if (size2 > 0)
        juce::FloatVectorOperations::copy (data + start2, source + size1, size2);

    // Publishing comes after the copies; done earlier, the reader could fetch slots not yet
    // filled.
    fifo.finishedWrite (size1 + size2);
}

// Takes at most n values. If fewer are ready, the rest of destination is left as it was.
void LockFreeQueue::readFrom (float* destination, int n) noexcept
{
    if (n < 1)
        return;

    int start1, size1, start2, size2;
    fifo.prepareToRead (n, start1, size1, start2, size2);

    if (size1 + size2 == 0)
        return;

    const auto* data = buffer.getRawDataPointer();

    if (size1 > 0)
        juce::FloatVectorOperations::copy (destination, data + start1, size1);

    if (size2 > 0)
        juce::FloatVectorOperations::copy (destination + size1, data + start2, size2);

    lastReadPosition = size2 > 0 ? start2 + size2 : start1 + size1;
    fifo.finishedRead (size1 + size2);
}

// Treats destination as a ring and returns the count, by which the caller can move its index on.
// With length 10, index 7 and 5 values ready, three go to 7 to 9 and two to 0 and 1.
int LockFreeQueue::readToArray (juce::Array<float>* destination, int index) noexcept
{
    if (destination == nullptr || index < 0)
        return 0;

    const auto length = destination->size();

    if (length <= 0)
        return 0;

    // A ring index left over from a longer array must not write past this one.
    index %= length;

    auto ready = fifo.getNumReady();

    // Skips the oldest values, which the newer ones would overwrite anyway.
    if (ready > length)
    {
        fifo.finishedRead (ready - length);
        ready = length;
    }

    if (ready == 0)
        return 0;

    auto* data = destination->getRawDataPointer();
    const auto firstRun = juce::jmin (ready, length - index);

    readFrom (data + index, firstRun);
    readFrom (data, ready - firstRun);

    return ready;
}

// Moves everything ready into the reader's window, then copies out its last n values, oldest
// first, with zeros in front while too few have arrived. Growing the window allocates.
void LockFreeQueue::readMostRecent (float* destination, int n)
{
    if (n < 1)
        return;

    // The first window holds at least as much as the queue does.
    const auto wanted = recentValues.isEmpty() ? juce::jmax (n, fifo.getTotalSize()) : n;

    if (recentValues.size() < wanted)
    {
        // Grow the reader's own window, keeping what it holds in order, oldest first.
        juce::Array<float> grown;
        // The zeros go in front, as if older than the values held.
        grown.insertMultiple (0, 0.0f, wanted - recentValues.size());

        for (int i = 0; i < recentValues.size(); ++i)
            grown.add (recentValues.getUnchecked ((recentEnd + i) % recentValues.size()));

        recentValues.swapWith (grown);
        recentEnd = 0;
    }

    int start1, size1, start2, size2;
    fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);

    const auto* data = buffer.getRawDataPointer();
    appendToRecent (data + start1, size1);
    appendToRecent (data + start2, size2);
    fifo.finishedRead (size1 + size2);

    const auto windowLength = recentValues.size();
    // The window is at least n long, so the sum cannot be negative. With length 8, recentEnd 2 and
    // n 4, the copy starts at 6 and wraps to 0.
    const auto start = (recentEnd - n + windowLength) % windowLength;
    const auto firstRun = juce::jmin (n, windowLength - start);
    const auto* window = recentValues.getRawDataPointer();

    juce::FloatVectorOperations::copy (destination, window + start, firstRun);

    if (n > firstRun)
        juce::FloatVectorOperations::copy (destination + firstRun, window, n - firstRun);
}

void LockFreeQueue::appendToRecent (const float* values, int count) noexcept
{
    const auto windowLength = recentValues.size();

    if (count <= 0 || windowLength == 0)
        return;

    if (count > windowLength)
    {
        values += count - windowLength;
        count = windowLength;
    }

    auto* window = recentValues.getRawDataPointer();
    const auto firstRun = juce::jmin (count, windowLength - recentEnd);

    juce::FloatVectorOperations::copy (window + recentEnd, values, firstRun);

    if (count > firstRun)
        juce::FloatVectorOperations::copy (window, values + firstRun, count - firstRun);

    // recentEnd is both the next slot to write and the oldest value held.
    recentEnd = (recentEnd + count) % windowLength;
}
