/*
 * Feeds each block to an embedded analyser and keeps that analyser's frame-history thread running,
 * started directly when the processor is prepared or through an async trigger when a block finds
 * it stopped.
 */
#include "AudioVisualAP.h"

#include "framework/InternalPluginType.h"

AudioVisualAP::AudioVisualAP()
    : EmbeddingEffect()
{
    embed ({ &analyser });
    analyser.loadsDefaultPreset = false;
    analyser.setResolution (4000, true);
    analyser.setCaptureEnabled (true);
    pluginId = AUDIO_VISUAL_TYPE;
    initParams();
}

AudioVisualAP::~AudioVisualAP()
{
    // A trigger still pending would call startHistory() on a half-destroyed object.
    historyStarter.cancel();
}

void AudioVisualAP::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    analyser.prepareToPlay (sampleRate, blockSize);
    startHistory();
}

void AudioVisualAP::startHistory()
{
    if (! history.isThreadRunning())
        history.startThread();
}

void AudioVisualAP::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (sharedData->getSampleRate() == 0.0)
        return;

    analyser.processBlock (buffer, midi);

    // Starting a thread allocates: the message thread does it.
    if (! history.isThreadRunning())
        historyStarter.trigger();
}
