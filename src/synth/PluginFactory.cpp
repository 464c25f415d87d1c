// The plug-in's entry point: the synthesizer as the master processor of the instance.

#include "PluginFactory.h"

#include "LumenaraSynthAP.h"

#include "framework/MessageLoopSleeper.h"

#include <utility>

namespace
{
    thread_local LumenaraSynthAP* synthMadeOnThisThread = nullptr;
}

LumenaraSynthAP* takeSynthMadeOnThisThread() noexcept
{
    return std::exchange (synthMadeOnThisThread, nullptr);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    const auto wrapper = juce::PluginHostType::getPluginLoadedAs();
    const auto insideAHost = wrapper == juce::AudioProcessor::wrapperType_LV2
                          || wrapper == juce::AudioProcessor::wrapperType_VST3;

    // Inside a plug-in wrapper, JUCE's own message thread would poll a thousand times a second.
    if (insideAHost)
        MessageLoopSleeper::serveThisProcess();

    auto* synth = new LumenaraSynthAP (insideAHost ? LumenaraSynthAP::AudioInput::none
                                                   : LumenaraSynthAP::AudioInput::stereo);

    // A second time: this switches modulation on for every parameter that exists by now.
    synth->setAsMasterProcessor (true);
    synth->initParams();
    synthMadeOnThisThread = synth;
    return synth;
}
