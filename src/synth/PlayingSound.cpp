#include "PlayingSound.h"

#include <cmath>

namespace
{
    /** The resamplers keep to the constant-rate path while every step stays this close to
        the first one. */
    constexpr float constantStepTolerance = 1.0e-4f;

    void growTo (juce::AudioBuffer<float>& buffer, int frames)
    {
        if (buffer.getNumSamples() < frames)
            buffer.setSize (2, frames, true, false, true);
    }
}

void PlayingSound::startSound (ZL_SamplerSound::Ptr newSound, int newNote)
{
    if (newSound == nullptr || ! newSound->isBuilt())
        return;

    sound = std::move (newSound);
    position = 0.0f;
    note = newNote;

    const auto semitones = static_cast<double> (newNote) - sound->getRootKey() + sound->getTranspose();
    pitchRatio = juce::jlimit (minPitchRatio, maxPitchRatio, std::pow (2.0, semitones / 12.0));

    looping = sound->getLoopMode() != ZL_SamplerSound::noLoop;

    for (auto& r : resamplers)
    {
        r.reset (0.0f);
        r.usePreFilter = antiAliasAllowed && pitchRatio > filterAbovePitch;
    }

    active = true;
}

void PlayingSound::prepare (int maxBlockFrames, double outputRate)
{
    filterAbovePitch = outputRate > 0.0 ? juce::jmax (1.0, (outputRate - 20000.0) / 24000.0) : 1.0;

    maxBlockFrames = juce::jmax (1, maxBlockFrames);

    // A step of 2 reads 96 kHz audio at 48 kHz; eight times that covers three octaves up.
    preparedWorkFrames = juce::jmax (16384, maxBlockFrames * 16, static_cast<int> (maxStep) + 2);

    work.setSize (2, preparedWorkFrames, false, false, true);
    rendered.setSize (2, maxBlockFrames, false, false, true);
    scaledSteps.ensureStorageAllocated (maxBlockFrames);
    pieceSteps.ensureStorageAllocated (maxBlockFrames);
}

void PlayingSound::buildNextBlock (const juce::Array<float>& steps, juce::AudioBuffer<float>& out)
{
    if (sound == nullptr || ! sound->isBuilt() || ! active)
        return;

    const auto numFrames = juce::jmin (steps.size(), out.getNumSamples());

    if (numFrames <= 0 || out.getNumChannels() < 2)
        return;

    // clearQuick keeps the storage, so a block no longer than the largest one met does not allocate.
    scaledSteps.clearQuick();
    scaledSteps.addArray (steps.begin(), numFrames);

    // One pass gives the steps at the region's pitch, how far the block reads at its furthest
    // and whether the read is at one rate: what decides how the block is played.
    const auto ratio = static_cast<float> (pitchRatio);
    auto* scaled = scaledSteps.getRawDataPointer();
    const auto firstStep = juce::jlimit (-maxStep, maxStep, scaled[0] * ratio);
    double total = 0.0, furthest = 0.0;
    bool constant = true;

    for (int i = 0; i < numFrames; ++i)
    {
        const auto s = juce::jlimit (-maxStep, maxStep, scaled[i] * ratio);
        scaled[i] = s;
        total += s;
        furthest = juce::jmax (furthest, total);
        constant = constant && std::abs (s - firstStep) <= constantStepTolerance;
    }

    if (! std::isfinite (total))
        return;

    const auto start = static_cast<double> (position);

    if (preparedWorkFrames <= 0 || std::ceil (start + furthest) - std::floor (start) + 1.0 <= static_cast<double> (preparedWorkFrames))
    {
        playPiece (0, numFrames, out, constant);
        return;
    }

    for (int first = 0; first < numFrames;)
    {
        const auto count = framesThatFit (first, numFrames - first);
        playPiece (first, count, out, constant);
        first += count;
    }
}

int PlayingSound::framesThatFit (int first, int count) const noexcept
{
    if (preparedWorkFrames <= 0)
        return count;

    // The frames a piece gathers are those its steps cross, plus the two the interpolation
    // reads around them; every single step fits, since a step is at most maxStep.
    const auto start = static_cast<double> (position);
    const auto base = std::floor (start);
    auto end = start;

    for (int i = 0; i < count; ++i)
    {
        end += scaledSteps.getUnchecked (first + i);

        if (std::ceil (end) - base + 1.0 > static_cast<double> (preparedWorkFrames))
            return juce::jmax (1, i);
    }

    return count;
}

void PlayingSound::playPiece (int first, int count, juce::AudioBuffer<float>& out, bool constant)
{
    double total = 0.0;
    for (int i = 0; i < count; ++i)
        total += scaledSteps.getUnchecked (first + i);

    const auto firstFrame = std::floor (static_cast<double> (position));
    const auto needed = std::ceil (static_cast<double> (position) + total) - firstFrame + 1.0;

    if (needed < 1.0)
        return;

    const auto need = static_cast<int> (needed);
    growTo (work, need);
    growTo (rendered, count);

    const auto& audio = sound->getAudio();

    if (audio.getNumSamples() == 0 || (position >= static_cast<float> (audio.getNumSamples()) && ! looping))
        return;

    gatherFrames (need);

    // The per-frame read wants the piece's steps in an array of their own.
    if (! constant)
    {
        pieceSteps.clearQuick();
        pieceSteps.addArray (scaledSteps.begin() + first, count);
    }

    const auto startFraction = position - static_cast<float> (firstFrame);
    const auto pastWholeFrame = startFraction > 0.0f ? 1 : 0;
    double advance = 0.0;

    for (int ch = 0; ch < 2; ++ch)
    {
        auto& r = resamplers[ch];

        // The work buffer starts anew at the play position's whole frame each block, so the
        // indices the resampler keeps from the last block point at other frames: its pair of
        // raw frames is read afresh, and its pre-filter, which stopped at the frame the
        // position rounds up to, continues from that frame's place in the new window.
        r.indexA = r.indexB = -1;
        r.filteredIndex = pastWholeFrame;

        advance = constant ? r.resampleConstantRate (rendered.getWritePointer (ch), work.getReadPointer (ch), need,
                                                     startFraction, count, scaledSteps[first], false)
                           : r.resample (rendered.getWritePointer (ch), work.getReadPointer (ch), need,
                                         startFraction, pieceSteps, false);

        out.addFrom (ch, first, rendered, ch, 0, count);
    }

    position += static_cast<float> (advance);

    if (looping && position >= static_cast<float> (sound->getLoopEnd()))
    {
        const auto loopLength = static_cast<float> (sound->getLoopEnd() - sound->getLoopStart());
        const auto laps = std::floor ((position - static_cast<float> (sound->getLoopEnd())) / loopLength) + 1.0f;
        position -= laps * loopLength;
    }
}

void PlayingSound::gatherFrames (int need)
{
    const auto& audio = sound->getAudio();
    const auto length = audio.getNumSamples();
    const auto loopStart = sound->getLoopStart();
    const auto loopEnd = sound->getLoopEnd();
    const auto loopLength = loopEnd - loopStart;
    const auto gain = sound->getVolumeForNote (note);
    const auto base = static_cast<int> (std::floor (position));

    int t = 0;

    while (t < need)
    {
        auto w = base + t;

        if (looping && w >= loopEnd && loopLength >= 1)
            w = loopStart + (w - loopEnd) % loopLength;

        auto run = need - t;

        if (looping && w < loopEnd)
            run = juce::jmin (run, loopEnd - w);

        run = juce::jmin (run, length - w);

        if (w < 0 || run <= 0)
        {
            clearWork (t, need);
            break;
        }

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::copyWithMultiply (work.getWritePointer (ch, t), audio.getReadPointer (ch, w), gain, run);

        t += run;
    }

}

void PlayingSound::clearWork (int from, int need) noexcept
{
    if (from == 0)
    {
        work.clear();
        return;
    }

    for (int ch = 0; ch < 2; ++ch)
        work.clear (ch, from, need - from);
}

void PlayingSound::resetSound (int) noexcept
{
    active = false;
    looping = false;
    sound = nullptr;
    position = 0.0f;
}

void PlayingSound::setUseAntiAliasFilters (bool shouldFilter) noexcept
{
    antiAliasAllowed = shouldFilter;

    for (auto& r : resamplers)
        r.usePreFilter = shouldFilter && (sound == nullptr || pitchRatio > filterAbovePitch);
}
