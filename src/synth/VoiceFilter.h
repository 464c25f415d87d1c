#pragma once

#include "dsp/SweptFilter.h"

#include <memory>

/** The filter of one synthesizer voice: the auto filter's swept band ("Freq", "Res", "Gain",
    which the voice pool links to the synthesizer's "Filter Freq", "Filter Res" and
    "Filter Gain") and an "Enabled" switch, with nothing of a processor around it: a voice
    filters every piece it renders in place, and the synthesizer has fifteen voices in every
    instance. The analyser that the editor's filter graph shows is the synthesizer's, shared
    by its voices; only the voice shown feeds it (setAnalysing).

    Threads: prepare(), the shape, the slope and the scene off the audio thread (a design
    takes effect from any thread, see SweptFilter); steer() and processPiece() on the audio
    thread, where they neither allocate nor wait. */
class VoiceFilter final : public juce::ChangeBroadcaster,
                          public SweptFilter
{
public:
    /** sharedAnalyser outlives the filter; without one the filter makes an analyser of its
        own (a voice outside a synthesizer). */
    explicit VoiceFilter (FFTProcessor* sharedAnalyser);
    ~VoiceFilter() override;

    /** The band's smoothing and the analyser at the rate (44100 Hz at least, as processors
        are prepared) for pieces of up to blockSize frames. The analyser passes the voice's
        sound on unchanged from its first piece. Not on the audio thread. */
    void prepare (double sampleRate, int blockSize);

    /** The band heads for the values the voice has just written into the parameters it
        shares, over the next numFrames frames (the voice's control span). Audio thread. */
    void steer (int numFrames) noexcept                               { steerBand (numFrames); }

    /** Filters a piece of the voice in place as the last steering left the band and, while
        analysing, feeds it to the analyser with midi. Nothing happens before prepare().
        Audio thread. */
    void processPiece (juce::AudioBuffer<float>&, juce::MidiBuffer& midi) noexcept;

    /** The band is not cleared: it goes on from one note into the next, a restarted region's
        tail fading out through it, and comes to rest while the voice sits idle (see
        ZL_SamplerVoice::settleSeconds). */
    void reset() noexcept {}

    /** The host's transport, for the analyser. */
    void setPlayHead (juce::AudioPlayHead*);

    /** Shape and slope ("filterType", "order") from the voice's scene. */
    void loadScene (const juce::ValueTree&);
    void saveScene (juce::ValueTree) const;

    FFTProcessor& getSpectrumAnalyser() noexcept override            { return analyser; }
    juce::ChangeBroadcaster& getChangeBroadcaster() noexcept override { return *this; }
    bool isSwitchedOn() const noexcept override                       { return enabledParam.getParamValue() != 0.0f; }

    /** The filter's switch: while it is 0 the voice passes its sound unfiltered. */
    MidiParam enabledParam { "intPlugEnabled", { 0.0f, 1.0f } };

private:
    std::unique_ptr<FFTProcessor> ownAnalyser;   // null when the analyser is shared
    FFTProcessor& analyser;
    std::unique_ptr<MidiParam> frequency, resonance, gain;
    double preparedRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceFilter)
};
