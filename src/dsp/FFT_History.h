#pragma once

#include "FFT_Frame.h"
#include "FFTProcessor.h"

#include <atomic>
#include <memory>
#include <vector>

/** One measure of analysis frames kept in step with the host transport.

    Its thread, "Frame Allocator", follows the shared transport's position through the
    measure and, for each of 128 equal steps, cuts a frame out of the engine's measure capture
    as soon as the audio for it is complete, then derives the frame's spectrum statistics,
    bin changes, mel bands and cepstral coefficients. The owner switches the engine's capture
    on and starts the thread.

    Threads: the frames are filled on the history's thread under the frame-list lock; readers
    take the same lock for the whole of their read (withFrame). A resolution change of the
    engine only flags a rebuild; the thread builds the new frames without holding any lock
    and swaps them in under the frame-list lock, so neither a reader nor the audio thread ever
    waits for the allocation. The engine must outlive the history. */
class FFT_History : public juce::ChangeListener,
                    public juce::Thread
{
public:
    static constexpr int numFrames = 128;
    static constexpr int mfccSize = 256;

    explicit FFT_History (FFTProcessor* source);
    ~FFT_History() override;

    /** The frame resolution follows the engine's transform size. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void run() override;

    /** Rebuilds the frames at the engine's present resolution (all of them cleared). Returns
        false when the thread was asked to exit first. */
    bool refreshFrames();

    /** Catches up from the last filled frame to the frame at the transport's place in the
        measure, one frame at a time, each once its audio lies behind the capture's write
        position. With the transport stopped it holds at frame 0 with the capture cleared. */
    void process_frames();

    /** Fills one frame from the capture and derives everything from it. */
    void readFrame (int index);

    /** Back to frame 0 with the capture cleared. */
    void resetFFT();

    /** The frame to fill next; readers draw up to it. */
    int getCurrentFrame() const noexcept        { return currentFrame.load (std::memory_order_acquire); }
    int getNumFrames() const;
    int getFrameSize() const noexcept           { return frameSize.load (std::memory_order_acquire); }

    /** Calls reader with frame index under the frame-list lock, so the frame is neither
        refilled nor replaced while it is read. False for an index out of range. */
    template <typename Reader>
    bool withFrame (int index, Reader&& reader) const
    {
        const juce::ScopedLock sl (frameListLock);

        if (! juce::isPositiveAndBelow (index, (int) frames.size()))
            return false;

        reader (static_cast<const FFT_Frame&> (*frames[(size_t) index]));
        return true;
    }

    /** The step of the measure at the transport's position, 0 .. numFrames - 1; 0 for a
        tempo of 0. A bar has the time signature's numerator (2 .. 20) in quarter notes, 2
        without a time signature. */
    static int targetFrameFor (const juce::AudioPlayHead::PositionInfo& position);

private:
    bool waitForAudio (int start, int length);

    juce::SharedResourcePointer<MySharedData> sharedData;
    FFTProcessor* source;

    mutable juce::CriticalSection frameListLock;
    std::vector<std::unique_ptr<FFT_Frame>> frames;

    std::atomic<int> frameSize { 1024 };
    std::atomic<bool> needsRefresh { false };
    std::atomic<int> currentFrame { 0 };

    // The cepstral coefficients' own small transform and work areas (this thread only).
    juce::dsp::FFT mfccEngine { 8 };
    juce::Array<float> mfccWork;
    juce::Array<std::complex<float>> mfccComplexWork;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFT_History)
};
