#pragma once

#include <juce_dsp/juce_dsp.h>

#include <limits>

/** Makes a jump of a playback position inaudible.

    When a player jumps (a delay line's read position leaps, a grain restarts, a clip stops or
    loops) its owner calls addFade() with the position it is leaving: the material that would
    have followed that position is rendered, fading out in a straight line in dB down to
    -100 dB, into a ring, and a fade-in of the owner's own signal restarts at -80 dB. Every
    block then goes through processFades(), which fades the block in and adds the pending
    fade-out tail from the ring, so that old and new material crossfade.

    The ring holds two channels and up to ten fade-outs' worth of material ahead of the read
    position. Sources and blocks have one or two channels; further block channels only get the
    fade-in.

    Threads: the fader belongs to its owner's audio thread. setFadeLength() allocates and is
    called while the owner is being prepared; nothing else allocates. */
class SkipFader
{
public:
    SkipFader();

    /** Fade-out and fade-in length in samples (negative counts as 0); resizes the ring to ten
        fade-outs, clears it, and leaves the fader idle at unity gain. A length of 0 switches
        the fader off: processFades() then leaves blocks unchanged. */
    void setFadeLength (int length);

    /** Restarts the fade-in and renders a fade-out of source from position on, read at speed
        source samples per output sample and starting at gain, into the ring; offset is the
        index within the next block given to processFades() at which the jump happens. The
        fade-out ends before it would read at or past readableEnd (material the source does not
        hold yet). Nothing is rendered (the fade-in still restarts) for a position outside the
        source, a gain below 0.0001, a speed below 0.001 in size, or fewer than 50 samples to
        render. */
    void addFade (double position, const juce::AudioBuffer<float>& source, float gain, float speed, int offset,
                  double readableEnd = std::numeric_limits<double>::max());

    /** Fades the block in place and adds the ring's pending material into it. */
    void processFades (juce::dsp::AudioBlock<float> block) noexcept;
    void processFades (juce::AudioBuffer<float>& buffer) noexcept;

    int getFadeLength() const noexcept { return fadeLength; }

private:
    static constexpr int ringFades = 10;
    static constexpr int minimumFadeOut = 50;
    static constexpr float fadeInStartDb = -80.0f;
    static constexpr float silenceDb = -100.0f;

    float nextFadeInGain() noexcept;

    juce::AudioBuffer<float> fadeBuffer;
    int ringPosition = 0;
    int fadeLength = 2000;
    float rampDb = 0.0f;
    float rampTargetDb = 0.0f;
    int rampSamplesLeft = 0;
    float rampStepDb = 0.0f;
    int rampLength = 2000;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkipFader)
};
