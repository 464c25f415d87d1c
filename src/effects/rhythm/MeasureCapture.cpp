#include "MeasureCapture.h"

#include "dsp/CopyToCircularBuffer.h"

MeasureCapture::MeasureCapture() = default;

void MeasureCapture::prepare (int measureLength, int reserveLength)
{
    const juce::SpinLock::ScopedLockType sl (resizeLock);

    for (auto* b : { &capture, &lastMeasure })
    {
        b->setSize (2, juce::jmax (measureLength, reserveLength), false, false, true);
        b->setSize (2, measureLength, false, false, true);
        b->clear();
    }

    writePosition = 0;
}

bool MeasureCapture::setMeasureLength (int measureLength, bool keepContent)
{
    if (capture.getNumSamples() == measureLength)
        return false;

    const juce::SpinLock::ScopedLockType sl (resizeLock);

    for (auto* b : { &capture, &lastMeasure })
    {
        b->setSize (2, measureLength, keepContent, true, true);
        if (! keepContent)
            b->clear();
    }

    writePosition = measureLength > 0 ? writePosition.load() % measureLength : 0;
    return true;
}

double MeasureCapture::positionInMeasure (const juce::AudioPlayHead::PositionInfo& info) noexcept
{
    const auto signature = info.getTimeSignature();
    const auto beats = (double) (signature.hasValue() ? juce::jlimit (2, 20, signature->numerator) : 2);

    if (const auto bpm = info.getBpm(); bpm.hasValue() && *bpm == 0.0)
        return 0.0;

    // A pre-roll counts back from the end of the measure, as it does towards the next bar.
    const auto q = info.getPpqPosition().orFallback (0.0);
    auto p = std::fmod (q, beats) / beats;
    if (p < 0.0)
        p += 1.0;

    p = juce::jlimit (0.0, 1.0, p);
    return p >= 1.0 ? 0.0 : p;
}

void MeasureCapture::record (const juce::AudioBuffer<float>& block, double position) noexcept
{
    const auto length = capture.getNumSamples();
    const auto n = block.getNumSamples();
    if (length < 2 || n < 1)
        return;

    // Rounded to the nearest sample: a position a hair below a whole sample must not write the
    // block one sample early, which would repeat a sample and leave one stale.
    const auto start = (int) ((juce::int64) std::floor (position * length + 0.5) % length);
    CopyToCircularBuffer (&capture, start, &block, 1.0f, 1.0f);

    const auto written = (int) (((juce::int64) start + n) % length);
    writePosition = written;

    // A block that completed a half hands that half to the last-measure copy.
    const auto half = length / 2;
    if (half > 0 && written % half < n)
    {
        const auto from = written < n ? half : 0;
        const auto count = from == half ? length - half : half;
        for (int c = 0; c < 2; ++c)
            lastMeasure.copyFrom (c, from, capture, c, from, count);
    }
}
