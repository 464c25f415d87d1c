#pragma once

#include "dsp/SweptFilter.h"

#include <memory>

/** The filter of one synthesizer voice: the auto filter's swept band ("Freq", "Res", "Gain",
    which the voice pool links to the synthesizer's "Filter Freq", "Filter Res" and
    "Filter Gain") and an "Enabled" switch, with nothing of a processor around it: a voice
    filters every piece it renders in place, and the synthesizer has fifteen voices in every
    instance. The analyser that the editor's filter graph shows is the synthesizer's, shared
    by its voices and made only while a graph shows it; only the voice shown feeds it
    (setAnalysing).

    Threads: prepare(), the shape, the slope and the scene off the audio thread (a design
    takes effect from any thread, see SweptFilter); steer() and processPiece() on the audio
    thread, where they neither allocate nor wait. */
class VoiceFilter final : public juce::ChangeBroadcaster,
                          public SweptFilter
{
public:
    /** sharedAnalyser outlives the filter, and its owner prepares the analyser; without one
        the filter has a feed of its own (a voice outside a synthesizer). */
    explicit VoiceFilter (ViewFeed<FFTProcessor>* sharedAnalyser);
    ~VoiceFilter() override;

    /** The band's smoothing at the rate (44100 Hz at least, as processors are prepared), and
        an analyser of the filter's own for pieces of up to blockSize frames. Not on the audio
        thread. */
    void prepare (double sampleRate, int blockSize);

    /** The band heads for the values the voice has just written into the parameters it
        shares, over the next numFrames frames (the voice's control span). Audio thread. */
    void steer (int numFrames) noexcept                               { steerBand (numFrames); }

    /** Filters a piece of the voice in place as the last steering left the band and, while
        analysing and a graph shows the analyser, feeds it to the analyser with midi. Nothing
        happens before prepare(). Audio thread. */
    void processPiece (juce::AudioBuffer<float>&, juce::MidiBuffer& midi) noexcept;

    /** The band is not cleared: it goes on from one note into the next, a restarted region's
        tail fading out through it, and comes to rest while the voice sits idle (see
        ZL_SamplerVoice::settleSeconds). */
    void reset() noexcept {}

    /** The transport for an analyser of the filter's own. */
    void setPlayHead (juce::AudioPlayHead*);

    /** Shape and slope ("filterType", "order") from the voice's scene. */
    void loadScene (const juce::ValueTree&);
    void saveScene (juce::ValueTree) const;

    ViewFeed<FFTProcessor>& getAnalyserFeed() noexcept override      { return analyserFeed; }
    juce::ChangeBroadcaster& getChangeBroadcaster() noexcept override { return *this; }
    bool isSwitchedOn() const noexcept override                       { return enabledParam.getParamValue() != 0.0f; }

    /** The filter's switch: while it is 0 the voice passes its sound unfiltered. */
    MidiParam enabledParam { "intPlugEnabled", { 0.0f, 1.0f } };

private:
    std::unique_ptr<ViewFeed<FFTProcessor>> ownAnalyser;   // null when the analyser is shared
    ViewFeed<FFTProcessor>& analyserFeed;
    std::unique_ptr<MidiParam> frequency, resonance, gain;
    double preparedRate = 0.0;
    int preparedBlockSize = 0;
    juce::AudioPlayHead* playHead = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceFilter)
};
