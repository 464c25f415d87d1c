// The plug-in's entry point: the synthesizer as the master processor of the instance.

#include "LumenaraSynthAP.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* synth = new LumenaraSynthAP();

    // A second time: this switches modulation on for every parameter that exists by now.
    synth->setAsMasterProcessor (true);
    synth->initParams();
    return synth;
}
