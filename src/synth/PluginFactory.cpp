// The plug-in's entry point: the synthesizer as the master processor of the instance.

#include "LumenaraSynthAP.h"

#include "framework/MessageLoopSleeper.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Inside a plug-in wrapper, JUCE's own message thread would poll a thousand times a second.
    if (const auto wrapper = juce::PluginHostType::getPluginLoadedAs();
        wrapper == juce::AudioProcessor::wrapperType_LV2 || wrapper == juce::AudioProcessor::wrapperType_VST3)
        MessageLoopSleeper::serveThisProcess();

    auto* synth = new LumenaraSynthAP();

    // A second time: this switches modulation on for every parameter that exists by now.
    synth->setAsMasterProcessor (true);
    synth->initParams();
    return synth;
}
