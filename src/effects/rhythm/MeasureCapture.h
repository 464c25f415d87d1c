#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** One measure of incoming audio recorded without pause, each block written at the place in
    the measure where the shared transport stands, and a last-measure copy that receives each
    half of the measure once it is complete. The stutter and the grain effect cut their grains
    from it.

    Threads: the owner's audio thread records and resizes. Views read through withCapture(),
    which holds the lock under which resizing happens, so they never read freed storage. The
    storage is reserved when the owner prepares; only a measure longer than that reservation
    makes the audio thread allocate. */
class MeasureCapture
{
public:
    MeasureCapture();

    /** Reserves room for measures up to reserveLength samples and sizes both buffers to
        measureLength, cleared. Call while preparing. */
    void prepare (int measureLength, int reserveLength);

    /** Re-sizes both buffers to a new measure length (nothing when it is the present one); the
        content is kept where it fits (new space silent) or cleared. Returns whether it changed. */
    bool setMeasureLength (int measureLength, bool keepContent);

    /** Where the transport stands in its measure, 0 up to (not including) 1: the quarter-note
        position modulo the time signature's numerator (2 to 20; 2 without a time signature),
        over that numerator; 0 for a tempo of 0. */
    static double positionInMeasure (const juce::AudioPlayHead::PositionInfo&) noexcept;

    /** Writes the block at position (0..1) of the measure, wrapping at its end, moves the write
        position past it and refreshes the last-measure copy of a half the block completed. */
    void record (const juce::AudioBuffer<float>& block, double position) noexcept;

    int getLength() const noexcept         { return capture.getNumSamples(); }
    int getWritePosition() const noexcept  { return writePosition.load (std::memory_order_relaxed); }

    /** The measure as recorded so far, and the previous measure's halves. Audio thread, or
        under withCapture. */
    const juce::AudioBuffer<float>& getCapture() const noexcept    { return capture; }
    const juce::AudioBuffer<float>& getLastMeasure() const noexcept { return lastMeasure; }

    /** Calls reader (const juce::AudioBuffer<float>& capture) while the buffers cannot be
        resized. Message thread. */
    template <typename Reader>
    void withCapture (Reader&& reader) const
    {
        const juce::SpinLock::ScopedLockType sl (resizeLock);
        reader (capture);
    }

private:
    mutable juce::SpinLock resizeLock;
    juce::AudioBuffer<float> capture { 2, 0 }, lastMeasure { 2, 0 };
    std::atomic<int> writePosition { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeasureCapture)
};
