#include "VoiceFilter.h"

namespace VoiceFilterDetail
{
    FFTProcessor& analyserFor (FFTProcessor* shared, std::unique_ptr<FFTProcessor>& own)
    {
        if (shared != nullptr)
            return *shared;

        own = std::make_unique<FFTProcessor>();
        own->loadsDefaultPreset = false;
        own->setStorageOnDemand (true);
        return *own;
    }
}

VoiceFilter::VoiceFilter (FFTProcessor* sharedAnalyser)
    : analyser (VoiceFilterDetail::analyserFor (sharedAnalyser, ownAnalyser)),
      frequency (createParameter (Control::frequency)),
      resonance (createParameter (Control::resonance)),
      gain (createParameter (Control::gain))
{
    enabledParam.getParam()->setIntegerOnly (true);
    enabledParam.setName ("Enabled");
    enabledParam.setDefaultValue (1.0f, true);
    enabledParam.setParamValue (1.0f);

    // No view shows the levels of the analyser's stages: fifteen voices' meters would be
    // memory nobody reads. Only the voice shown feeds it (see setAnalysing).
    analyser.inNode.setMetered (false);
    analyser.outNode.setMetered (false);
    setAnalysing (false);

    attachParameters (*frequency, *resonance, *gain);
    startFromParameters();
    rebuildFilter();
}

VoiceFilter::~VoiceFilter() = default;

void VoiceFilter::prepare (double sampleRate, int blockSize)
{
    const auto rate = juce::jmax (44100.0, sampleRate);

    prepareBand (rate);
    analyser.prepareToPlay (rate, blockSize);

    // The analyser after the band passes the sound on as it is from the start, whichever voice
    // prepared it last: its stages take their gain at once, and it does not fade in.
    analyser.inNode.setFadeSpeed (0.0f);
    analyser.outNode.setFadeSpeed (0.0f);
    analyser.startFadedIn();

    preparedRate = rate;
}

void VoiceFilter::processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    if (! (preparedRate > 0.0) || buffer.getNumSamples() <= 0)
        return;

    filterBlock (buffer);

    if (isAnalysing())
        analyser.processBlock (buffer, midi);
}

void VoiceFilter::setPlayHead (juce::AudioPlayHead* head)
{
    analyser.setPlayHead (head);
}

void VoiceFilter::loadScene (const juce::ValueTree& tree)
{
    loadShape (tree);
    sendChangeMessage();
}

void VoiceFilter::saveScene (juce::ValueTree tree) const
{
    saveShape (tree);
}
