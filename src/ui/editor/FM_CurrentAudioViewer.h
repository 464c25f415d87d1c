#pragma once

#include "ui/style/ColorShiftingComponent.h"

#include <juce_audio_utils/juce_audio_utils.h>

class LumenaraSynthAP;

/** A framed panel for an audio thumbnail of the synthesizer's current audio. No source is
    given to the thumbnail yet, so it shows its background and frame; it repaints every 50 ms
    for as long as it exists, so a thumbnail that gains a source shows at once.

    Message thread only; the processor is not owned and must outlive the view. */
class FM_CurrentAudioViewer : public ColorShiftingComponent,
                              private juce::Timer
{
public:
    explicit FM_CurrentAudioViewer (LumenaraSynthAP* processor);
    ~FM_CurrentAudioViewer() override;

    void paint (juce::Graphics&) override;

    juce::AudioThumbnail& getThumbnail() noexcept { return thumbnail; }

private:
    void timerCallback() override { repaint(); }

    juce::AudioFormatManager formats;
    juce::AudioThumbnailCache cache { 50 };
    juce::AudioThumbnail thumbnail { 10, formats, cache };
    LumenaraSynthAP* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FM_CurrentAudioViewer)
};
