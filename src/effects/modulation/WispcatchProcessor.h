#pragma once

#include "ConvolutionProcessor.h"
#include "FeedbackDetector.h"
#include "PreDelayRing.h"

#include "dsp/MultiBandEQProcessor.h"
#include "effects/EmbeddingEffect.h"
#include "effects/dynamics/CompressorProcessor.h"

#include <atomic>

/** "Wispcatch" (internal effect type 39, plug-in id 36), which places the signal in a recorded
    space: a copy of the input is convolved with the preset's impulse response, delayed by
    "PreDelay" (milliseconds at the device rate), shaped by an embedded four-band equaliser and
    an embedded compressor, mixed with the dry signal by "Mix" and scaled by "Out".

    The impulse is the preset's audio asset: loading a preset loads the asset's file into the
    convolver, and when that file arrives later from the service it is loaded then; an asset
    that the product ships (see ShippedFiles) is taken from there. A new instance plays the
    shipped room "Default Room" at once and asks for its default preset "Default", whose asset
    that room is, so that it sounds like a fixed recorded space.

    Parameter order (editors and MIDI maps address them by index; the identifiers are the scene
    keys): 0 "Mix", 1 "Push" ("PreGain", the compressor's input gain), 2 "PreDelay", 3 "Hi",
    4 "Mid Hi", 5 "Mid", 6 "Lo" ("Low") (the equaliser's bands), 7 "Out" ("Volume", the output
    stage's volume, which the framework's output stage also applies). Scenes keep the equaliser
    whole in a child "MultiBandEQ"; the impulse travels as the preset's asset.

    Threads: the audio thread runs the block with the three embedded processors in line;
    scenes load on the load/save thread while the block is skipped; impulse loads from the
    message thread reach the convolver without blocking it. Non-finite input is taken as
    silence, so no embedded processor's state ever holds it. */
class WispcatchProcessor : public EmbeddingEffect
{
public:
    enum ParameterIndex
    {
        mixIndex = 0,
        pushIndex,
        preDelayIndex,
        hiIndex,
        midHiIndex,
        midIndex,
        loIndex,
        outIndex
    };

    static constexpr double preDelayRingSeconds = 0.5;

    WispcatchProcessor();
    ~WispcatchProcessor() override;

    const juce::String getName() const override { return "Wispcatch"; }
    void releaseResources() override {}

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;
    void loadScene (juce::ValueTree) override;
    void saveScene (juce::ValueTree) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Sends the impulse file to the service as an audio clip of the pack "Wispcatch" and makes
        the reply the preset's asset. Blocks the calling thread for the upload. */
    void uploadAssets (bool) override;

    /** Loads an impulse of the user's own (nothing for a missing file). */
    void loadImpulseFromFile (const juce::File& file);

    ConvolutionProcessor& getConvolver() noexcept     { return convolver; }
    MultiBandEQProcessor& getEqualiser() noexcept     { return equaliser; }
    CompressorProcessor& getCompressor() noexcept     { return compressor; }

    /** Set when the block finds its output feeding back into its input (FeedbackDetector);
        while set, every block is silence. It clears itself after half a second of silence,
        and the editor, which shows it, clears it on a click. */
    std::atomic<bool> feedbackDetected { false };

private:
    void loadAssetIfArrived();

    MultiBandEQProcessor equaliser;
    CompressorProcessor compressor;
    ConvolutionProcessor convolver;
    juce::AudioBuffer<float> wetBuffer;
    PreDelayRing preDelay;
    FeedbackDetector feedback;
    int lastHandledReply = 0;  // message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WispcatchProcessor)
};
