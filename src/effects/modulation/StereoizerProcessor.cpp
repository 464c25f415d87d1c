#include "StereoizerProcessor.h"

#include "dsp/AutoFilterControls.h"
#include "framework/InternalPluginType.h"
#include "framework/globals.h"

StereoizerProcessor::StereoizerProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginId = STEREOIZER_TYPE;

    addParam (std::make_unique<MidiParam> ("Mix", mixParam))->setDefaultValue (1.0f, true);

    auto* width = addParam ("Width", juce::NormalisableRange<float> (0.0f, 1.0f));
    width->setRange (0.0f, 1.0f);
    width->setParamValue (0.5f);
    width->setDefaultValue (0.5f, true);

    const std::tuple<const char*, float, float> bounds[] { { "Min Freq", 20.0f, 200.0f },
                                                           { "Max Freq", 20000.0f, 8000.0f } };
    for (const auto& [name, value, defaultHz] : bounds)
    {
        auto* p = addParam (name, SpectrumRange::frequencyRange());
        p->setUnits ("Hz");
        p->setParamValue (value);
        p->setDefaultValue (defaultHz, false);
    }

    initParams();
}

juce::Component* StereoizerProcessor::createNativeUI()
{
    return new AutoFilterControls (*this);
}
