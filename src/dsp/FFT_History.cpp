#include "FFT_History.h"

#include "framework/BoundedThreadStop.h"

FFT_History::FFT_History (FFTProcessor* sourceToUse)
    : juce::Thread ("Frame Allocator"),
      source (sourceToUse)
{
    jassert (source != nullptr);
    mfccWork.insertMultiple (0, 0.0f, 2 * mfccSize);
    mfccComplexWork.insertMultiple (0, {}, mfccSize);

    refreshFrames();
    source->addChangeListener (this);
}

FFT_History::~FFT_History()
{
    BoundedThreadStop::stopForDestruction (*this, 100);
    source->removeChangeListener (this);
}

void FFT_History::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The engine broadcasts for many reasons; only a new transform size makes the frames
    // unusable. The thread picks the flag up between frames.
    if (source->getFFTSize() != getFrameSize())
    {
        needsRefresh = true;
        notify();
    }
}

void FFT_History::run()
{
    while (! threadShouldExit())
    {
        // The size is compared here as well, so the frames follow the engine even when no
        // message thread delivers its change messages.
        if ((needsRefresh.load() || source->getFFTSize() != getFrameSize()) && ! refreshFrames())
            return;

        process_frames();
        wait (2);
    }
}

bool FFT_History::refreshFrames()
{
    // Cleared before the size is read: a change that arrives while the frames are being
    // built flags another rebuild.
    needsRefresh = false;
    const auto size = source->getFFTSize();

    std::vector<std::unique_ptr<FFT_Frame>> fresh;
    fresh.reserve ((size_t) numFrames);

    for (int i = 0; i < numFrames; ++i)
    {
        if (threadShouldExit())
        {
            needsRefresh = true;
            return false;
        }

        fresh.push_back (std::make_unique<FFT_Frame> (size));
    }

    {
        const juce::ScopedLock sl (frameListLock);
        std::swap (frames, fresh);
        frameSize = size;
    }

    return true;   // the old frames go here, outside the lock
}

int FFT_History::getNumFrames() const
{
    const juce::ScopedLock sl (frameListLock);
    return (int) frames.size();
}

int FFT_History::targetFrameFor (const juce::AudioPlayHead::PositionInfo& position)
{
    if (const auto bpm = position.getBpm(); bpm.hasValue() && *bpm == 0.0)
        return 0;

    const auto signature = position.getTimeSignature();
    const auto beatsPerBar = signature.hasValue() ? juce::jlimit (2, 20, signature->numerator) : 2;
    const auto ppq = position.getPpqPosition().orFallback (0.0);

    auto fraction = juce::jlimit (0.0, 1.0, std::fmod (ppq, (double) beatsPerBar) / beatsPerBar);
    if (fraction >= 1.0)
        fraction = 0.0;

    return juce::jlimit (0, numFrames - 1, (int) (fraction * numFrames));
}

void FFT_History::process_frames()
{
    const auto position = sharedData->playHead.getPosition();

    if (! position.hasValue() || ! position->getIsPlaying())
    {
        resetFFT();
        return;
    }

    const auto target = targetFrameFor (*position);
    const auto measure = sharedData->getMeasureLengthSamples();
    const auto count = getNumFrames();

    if (count < 1)
        return;

    while (! threadShouldExit() && ! needsRefresh.load() && getCurrentFrame() != target)
    {
        const auto frame = getCurrentFrame();
        const auto start = (int) ((float) measure * (float) frame / (float) count);

        if (! waitForAudio (start, source->getFFTSize()))
            return;

        readFrame (frame);
        currentFrame = (frame + 1) % count;
    }
}

bool FFT_History::waitForAudio (int start, int length)
{
    while (! source->is_STFT_available (start, length))
    {
        // Also give up when nothing will complete the audio: the transport stopped, or the
        // capture was switched off. The next pass starts over.
        const auto position = sharedData->playHead.getPosition();

        if (threadShouldExit() || needsRefresh.load() || ! source->isCaptureEnabled()
            || ! position.hasValue() || ! position->getIsPlaying())
            return false;

        wait (2);
    }

    return true;
}

void FFT_History::readFrame (int index)
{
    const auto measure = sharedData->getMeasureLengthSamples();
    const auto size = source->getFFTSize();
    const auto deviceRate = sharedData->getSampleRate();
    const auto rate = deviceRate > 0.0 ? (float) deviceRate : 44100.0f;

    const juce::ScopedLock sl (frameListLock);

    const auto count = (int) frames.size();
    if (! juce::isPositiveAndBelow (index, count))
        return;

    auto& frame = *frames[(size_t) index];
    const auto& previous = *frames[(size_t) ((index + count - 1) % count)];

    if (frame.getResolution() != size)
        return;   // the frames await their rebuild

    const auto hop = measure / count;

    frame.clear();
    if (! source->read_STFT (hop * index, size, frame))
        return;

    frame.refreshSpectrumStats (frame.spectrum, frame.spectrumStats);
    frame.calculateChangeFrom (previous, hop);
    frame.calculateMelSpectrum (FFT_Frame::defaultMelBands, rate);
    frame.calculateMelChange (previous);
    frame.calculateMFCC (mfccEngine, frame.melSpectrum, mfccWork, mfccComplexWork);
}

void FFT_History::resetFFT()
{
    currentFrame = 0;
    source->resetSTFT();
}
