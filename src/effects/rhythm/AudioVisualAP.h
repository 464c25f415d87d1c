#pragma once

#include "dsp/FFTProcessor.h"
#include "dsp/FFT_History.h"
#include "effects/EmbeddingEffect.h"
#include "framework/AsyncTrigger.h"

/** The AudioVisual analyser (internal effect type 21, "AudioVisual"): passes its audio
    unchanged and feeds the views of its editor: an oscilloscope of its output and the
    spectrum analyser it embeds, whose frame history keeps one measure of analysis frames.
    It has no parameters and no scene keys of its own.

    Threads: the audio thread runs the analyser's block. The frame history's thread ("Frame
    Allocator") is started on the message thread, when the processor is prepared and whenever a
    block finds it stopped. */
class AudioVisualAP : public EmbeddingEffect
{
public:
    AudioVisualAP();
    ~AudioVisualAP() override;

    const juce::String getName() const override { return "AudioVisual"; }
    void releaseResources() override {}
    void reset() override {}

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;

    void loadScene (juce::ValueTree) override { sendChangeMessage(); }
    void saveScene (juce::ValueTree) override {}

    FFTProcessor& getAnalyser() noexcept { return analyser; }
    FFT_History& getHistory() noexcept   { return history; }

private:
    void startHistory();

    FFTProcessor analyser;
    FFT_History history { &analyser };
    AsyncTrigger historyStarter { [this] { startHistory(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioVisualAP)
};
