// The plug-in's entry point. Until the synthesizer stands, the entry builds the gain effect
// as the master processor, so that every plug-in format, the offline renderer and the hosts
// load a complete processor of the framework.

#include "framework/GainProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* master = new GainProcessor();
    master->setAsMasterProcessor (true);
    master->initParams();
    return master;
}
