// The measure capture of FFTProcessor: the last measure of the owner's audio kept in a ring
// aligned to the host transport (sample k of a measure always lands at index k), and the
// short-time frames the frame history cuts out of it.

#include "FFTProcessor.h"

#include "CopyToCircularBuffer.h"
#include "FFT_Frame.h"

#include <cstring>

void FFTProcessor::setCaptureEnabled (bool shouldCapture)
{
    if (shouldCapture)
    {
        // Sized here, off the audio thread; the audio thread resizes only when the measure
        // length changes later.
        const auto length = juce::jmax (1, sharedData->getMeasureLengthSamples());
        juce::AudioBuffer<float> fresh (2, length);
        fresh.clear();

        {
            const juce::SpinLock::ScopedLockType captureGuard (captureLock);

            if (captureBuffer.getNumChannels() != 2 || captureBuffer.getNumSamples() != length)
            {
                std::swap (captureBuffer, fresh);
                captureLength.store (length, std::memory_order_release);
                captureWritePosition.store (0, std::memory_order_release);
                captureCleared = true;
            }
        }
    }

    captureEnabled.store (shouldCapture, std::memory_order_release);
}

void FFTProcessor::writeToSTFTBuffer (const juce::AudioBuffer<float>& block) noexcept
{
    captureBlock (block, false);
}

void FFTProcessor::captureBlock (const juce::AudioBuffer<float>& block, bool followHost) noexcept
{
    const auto n = block.getNumSamples();
    if (n < 1)
        return;

    // A frame read holds the lock only for one frame's copy; rather than wait for it, this
    // block is left out of the capture.
    const juce::SpinLock::ScopedTryLockType captureGuard (captureLock);
    if (! captureGuard.isLocked())
        return;

    const auto length = sharedData->getMeasureLengthSamples();
    if (length < 1)
        return;

    if (captureBuffer.getNumChannels() != 2 || captureBuffer.getNumSamples() != length)
    {
        // A new tempo or time signature: what was captured belongs to another measure grid.
        captureBuffer.setSize (2, length, false, false, true);
        captureBuffer.clear();
        captureLength.store (length, std::memory_order_release);
    }

    // Where the block starts in the measure. Without a host sample position the block follows
    // the previous one, so the capture stays continuous.
    juce::int64 position = captureWritePosition.load (std::memory_order_relaxed);

    if (auto* head = followHost ? getPlayHead() : nullptr)
        if (const auto info = head->getPosition())
            if (const auto samples = info->getTimeInSamples())
                position = *samples;

    // Pre-roll gives negative positions: they still map into the measure.
    const auto start = (int) (((position % length) + length) % length);

    CopyToCircularBuffer (&captureBuffer, start, &block, 1.0f, 1.0f);
    captureWritePosition.store ((int) ((start + (juce::int64) n) % length), std::memory_order_release);
    captureCleared = false;
}

bool FFTProcessor::is_STFT_available (int start, int length) const noexcept
{
    const auto captured = getCaptureLength();
    if (captured < 1)
        return false;

    const auto write = getCaptureWritePosition();
    const auto end = start + length;

    if (end <= captured)
        return ! (start <= write && write < end);

    return ! (write >= start || write < end % captured);
}

bool FFTProcessor::read_STFT (int start, int count, FFT_Frame& frame)
{
    if (count < 1 || count != getFFTSize())
        return false;

    if (frame.getResolution() != count)
        frame.set_FFT_Res (count, FFT_Frame::defaultMelBands);

    auto* time = frame.timeData.getRawDataPointer();

    {
        const juce::SpinLock::ScopedLockType captureGuard (captureLock);

        const auto length = captureBuffer.getNumSamples();
        if (length < 1 || captureBuffer.getNumChannels() < 2)
            return false;

        const auto* left = captureBuffer.getReadPointer (0);
        const auto* right = captureBuffer.getReadPointer (1);
        const auto first = ((start % length) + length) % length;

        for (int i = 0; i < count; ++i)
        {
            const auto index = (first + i) % length;
            time[i] = 0.5f * left[index] + 0.5f * right[index];
        }

        frame.startFraction = (float) start / (float) length;
        frame.lengthFraction = (float) count / (float) length;
    }

    std::fill (time + count, time + 2 * count, 0.0f);
    frame.isEmpty = false;
    calculateFrameSpectrum (frame);
    return true;
}

void FFTProcessor::calculateFrameSpectrum (FFT_Frame& frame)
{
    prepareStorage();
    const juce::ScopedLock sl (transformLock);
    auto& set = *transformSet;

    if (frame.timeData.size() < set.size || frame.getResolution() < set.size)
        return;

    transform (set, frame.timeData.getRawDataPointer(), true, false);
    std::memcpy (reinterpret_cast<float*> (set.spectrum.getRawDataPointer()), set.work.data(), sizeof (float) * set.work.size());
    frame.setSpectrum (set.spectrum);
}

void FFTProcessor::resetSTFT()
{
    const juce::SpinLock::ScopedLockType captureGuard (captureLock);
    captureWritePosition.store (0, std::memory_order_release);

    if (! captureCleared)
    {
        captureBuffer.clear();
        captureCleared = true;
    }
}
