#include "PlayingSound.h"

#include <cmath>

namespace
{
    /** The resamplers keep to the constant-rate path while every step stays this close to
        the first one. */
    constexpr float constantStepTolerance = 1.0e-4f;

    bool allStepsEqual (const juce::Array<float>& steps) noexcept
    {
        for (auto s : steps)
            if (std::abs (s - steps.getFirst()) > constantStepTolerance)
                return false;

        return true;
    }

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
        r.reset (0.0f);

    active = true;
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

    const auto ratio = static_cast<float> (pitchRatio);
    double total = 0.0;

    for (auto& s : scaledSteps)
    {
        s = juce::jlimit (-maxStep, maxStep, s * ratio);
        total += s;
    }

    if (! std::isfinite (total))
        return;

    const auto first = std::floor (static_cast<double> (position));
    const auto needed = std::ceil (static_cast<double> (position) + total) - first + 1.0;

    if (needed < 1.0)
        return;

    const auto need = static_cast<int> (needed);
    growTo (work, need);
    growTo (rendered, numFrames);

    const auto& audio = sound->getAudio();

    if (audio.getNumSamples() == 0 || (position >= static_cast<float> (audio.getNumSamples()) && ! looping))
        return;

    gatherFrames (need);

    const auto startFraction = position - static_cast<float> (first);
    const auto pastWholeFrame = startFraction > 0.0f ? 1 : 0;
    const auto constant = allStepsEqual (scaledSteps);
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
                                                     startFraction, numFrames, scaledSteps.getFirst(), false)
                           : r.resample (rendered.getWritePointer (ch), work.getReadPointer (ch), need,
                                         startFraction, scaledSteps, false);

        out.addFrom (ch, 0, rendered, ch, 0, numFrames);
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
    for (auto& r : resamplers)
        r.usePreFilter = shouldFilter;
}
