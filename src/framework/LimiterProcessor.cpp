/*
 * Runs a stereo effect in which limiter does the sound work and four parameters hold the user's
 * values. For playback the values flow from parameters to limiter, copied before a block is
 * processed and before a scene is saved. A scene load goes the other way: limiter reads the tree
 * first, then its fields are written back to the parameters. Without that step the next block's
 * copy would undo the load.
 */
#include "LimiterProcessor.h"

#include "InternalPluginType.h"
#include "globals.h"

#include "ui/style/StyleSheet.h"

namespace
{
    // Scenes carry the limiter's keys; parameter children would only repeat them.
    MidiParam* notInScenes (MidiParam* p)
    {
        p->saveScope = MidiParam::saveInSettings;
        return p;
    }
}

LimiterProcessor::LimiterProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
      useLimiter (notInScenes (addParam ("Use Limiter", SpectrumRange::switchRange()))),
      threshold (notInScenes (addParam ("Threshold", juce::NormalisableRange<float> (0.0f, 1.0f)))),
      attack (notInScenes (addParam ("Attack", juce::NormalisableRange<float> (0.0f, 1.0f)))),
      release (notInScenes (addParam ("Release", juce::NormalisableRange<float> (0.0f, 1.0f))))
{
    pluginId = LIMITER_TYPE;

    useLimiter->getParam()->setIntegerOnly (true);
    useLimiter->midiTriggerMode = MidiParam::toggle;
    useLimiter->setDefaultValue (1.0f, true);
    useLimiter->setParamValue (1.0f);

    // A switch shows as a power button in the view, so it needs the icon one draws.
    if (auto* style = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
    {
        useLimiter->getParam()->setIconPath (style->powerIcon.getPath());
        useLimiter->getParam()->setOnIconPath (style->powerIcon.getPath());
    }

    threshold->setUnits ("dB");
    // The default of -6 lies outside the 0 to 1 range the parameter was made with, so the range
    // comes first.
    threshold->setRange (-40.0f, 0.0f);
    threshold->setDefaultValue (-6.0f, false);
    threshold->setParamValue (-6.0f);

    attack->setUnits ("samples");
    attack->setRange (1.0f, 5000.0f);
    attack->setSkewFactorFromMidPoint (250.0);
    attack->setDefaultValue (250.0f, false);
    attack->setParamValue (250.0f);

    release->setUnits ("samples");
    release->setRange (10.0f, 100000.0f);
    release->setSkewFactorFromMidPoint (10000.0);
    release->setDefaultValue (10000.0f, false);
    release->setParamValue (10000.0f);

    copyParametersToLimiter();
}

void LimiterProcessor::copyParametersToLimiter() noexcept
{
    // The switch is a float parameter, so 0.5 splits it: 0.5 and above is on.
    limiter.useLimiter = useLimiter->getParamValue() >= 0.5f;
    limiter.setThreshold (threshold->getParamValue());
    limiter.setAttack (attack->getParamValue());
    limiter.setRelease (release->getParamValue());
}

void LimiterProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Copied once per block, so a moved parameter is heard from the next block on, not inside one.
    copyParametersToLimiter();
    limiter.process (buffer);
}

void LimiterProcessor::loadScene (juce::ValueTree tree)
{
    limiter.loadScene (tree);

    useLimiter->setParamValue (limiter.useLimiter ? 1.0f : 0.0f);
    threshold->setParamValue (limiter.threshold);
    attack->setParamValue (limiter.attack);
    release->setParamValue (limiter.release);
}

void LimiterProcessor::saveScene (juce::ValueTree tree)
{
    // The parameters may have moved since the last block, or no block may have run yet.
    copyParametersToLimiter();
    limiter.saveScene (tree);
}
