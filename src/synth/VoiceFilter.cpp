/*
 * Filters a voice's audio in place and hands the result to an analyser, either the shared one or
 * one the filter owns. prepare() has to come first, because processing waits for its rate. Rate,
 * block size and play head are stored here and passed on only to an owned analyser.
 */
#include "VoiceFilter.h"

// ownAnalyser is declared before analyserFeed, so it already exists when the feed's initialiser
// assigns it; swapping the two members would break this.
VoiceFilter::VoiceFilter (ViewFeed<FFTProcessor>* sharedAnalyser)
    : analyserFeed (sharedAnalyser != nullptr
                      ? *sharedAnalyser
                      : *(ownAnalyser = std::make_unique<ViewFeed<FFTProcessor>> ([this]
                        {
                            return FFTProcessor::createEmbedded (preparedRate, preparedBlockSize, playHead);
                        }))),
      frequency (createParameter (Control::frequency)),
      resonance (createParameter (Control::resonance)),
      gain (createParameter (Control::gain))
{
    enabledParam.getParam()->setIntegerOnly (true);
    enabledParam.setName ("Enabled");
    enabledParam.setDefaultValue (1.0f, true);
    enabledParam.setParamValue (1.0f);

    // Only the voice shown feeds the analyser (see setAnalysing).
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
    preparedRate = rate;
    preparedBlockSize = blockSize;

    if (ownAnalyser != nullptr)
        ownAnalyser->visit ([rate, blockSize] (FFTProcessor& analyser) { analyser.prepareEmbedded (rate, blockSize); });
}

void VoiceFilter::processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    // Written as a negation so that a NaN rate is turned away along with the initial 0.
    if (! (preparedRate > 0.0) || buffer.getNumSamples() <= 0)
        return;

    filterBlock (buffer);

    if (isAnalysing())
        if (const ViewFeed<FFTProcessor>::Use analyser { analyserFeed })
            analyser->processBlock (buffer, midi);
}

void VoiceFilter::setPlayHead (juce::AudioPlayHead* head)
{
    // Kept as well as passed on, because the constructor's factory reads it when it makes an
    // analyser.
    playHead = head;

    if (ownAnalyser != nullptr)
        ownAnalyser->visit ([head] (FFTProcessor& analyser) { analyser.setPlayHead (head); });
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
