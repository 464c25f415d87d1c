// The internal effect factory: builds a processor from its type number, the key under which
// effect slots, scenes and the known plug-in list name internal effects. It stands above the
// effects so that the framework, which declares these functions, never includes an effect.

#include "framework/InternalPlugin.h"

#include "framework/GainProcessor.h"
#include "framework/InternalPluginType.h"
#include "framework/LimiterProcessor.h"
#include "dsp/AutoFilterProcessor.h"
#include "dsp/FFTProcessor.h"
#include "dsp/GraphicEQProcessor.h"
#include "dsp/MultiBandEQProcessor.h"
#include "dsp/OmbrelEQAP.h"
#include "effects/dynamics/BitCrusherProcessor.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/EnvFollowerProcessor.h"
#include "effects/dynamics/MBandCompressorProcessor.h"
#include "effects/dynamics/MoravelleAP.h"
#include "effects/dynamics/OverdriveProcessor.h"
#include "effects/dynamics/ZestoraProcessor.h"
#include "effects/modulation/StereoizerProcessor.h"
#include "effects/modulation/Vocoder.h"
#include "effects/modulation/ChorusProcessor.h"
#include "effects/modulation/DelayProcessor.h"
#include "effects/modulation/FlangerProcessor.h"
#include "effects/modulation/ReverbProcessor.h"
#include "effects/modulation/RingModProcessor.h"
#include "effects/modulation/TremoloProcessor.h"
#include "effects/modulation/VibratoProcessor.h"
#include "effects/modulation/WispcatchProcessor.h"
#include "effects/rhythm/AudioVisualAP.h"
#include "effects/rhythm/GaterProcessor.h"
#include "effects/rhythm/GlitchProcessor.h"
#include "effects/rhythm/StutterProcessor.h"

#include <map>

namespace
{
    using Maker = std::unique_ptr<InternalPlugin> (*)();

    // Gives each processor class a plain function of the Maker signature, so that the table can
    // hold ways to build different classes as ordinary function pointers. The class must convert
    // to InternalPlugin and have a constructor that needs no arguments, or its row does not
    // compile.
    template <typename Processor>
    std::unique_ptr<InternalPlugin> make()
    {
        return std::make_unique<Processor>();
    }

    /** The name a processor of the type reports, and how to build it. */
    struct Entry
    {
        // Written by hand beside the maker: nothing here compares it with what the built
        // processor's getName returns, so the two have to be changed together.
        const char* name;
        Maker make;
    };

    /** One entry per type number that has a processor; a type without one builds nothing. */
    const std::map<int, Entry>& makers()
    {
        // Built on the first call and constant from then on; the language makes that first
        // initialisation safe between threads, and later lookups only read. A type number listed
        // twice would keep its first row and drop the second without an error.
        static const std::map<int, Entry> table {
            { AUTO_FILTER_TYPE, { "AutoFilter", make<AutoFilterProcessor> } },
            { FFT_PROCESSOR_TYPE, { "FFT Processor", make<FFTProcessor> } },
            { LIMITER_TYPE, { "Limiter", make<LimiterProcessor> } },
            { GAIN_TYPE, { "Gain", make<GainProcessor> } },
            { MULTIBAND_EQ_TYPE, { "MultiBand EQ", make<MultiBandEQProcessor> } },
            { OMBREL_EQ_TYPE, { "Ombrel EQ", make<OmbrelEQAP> } },
            { GRAPHIC_EQ_TYPE, { "Graphic Equalizer", make<GraphicEQProcessor> } },
            { COMPRESSOR_TYPE, { "Compressor", make<CompressorProcessor> } },
            { MULTIBAND_COMPRESSOR_TYPE, { "Multiband Compressor", make<MBandCompressorProcessor> } },
            { ENVELOPE_FOLLOWER_TYPE, { "Envelope Follower", make<EnvFollowerProcessor> } },
            { BITCRUSHER_TYPE, { "BitCrusher", make<BitCrusherProcessor> } },
            { OVERDRIVE_TYPE, { "Ruveziriz 5", make<OverdriveProcessor> } },
            { MORAVELLE_TYPE, { "Moravelle", make<MoravelleAP> } },
            { ZESTORA_TYPE, { "Zestora", make<ZestoraProcessor> } },
            { STEREOIZER_TYPE, { "Stereoizer", make<StereoizerProcessor> } },
            { VOCODER_TYPE, { "Vocoder", make<Vocoder> } },
            { RING_MOD_TYPE, { "RingMod", make<RingModProcessor> } },
            { DELAY_TYPE, { "Delay", make<DelayProcessor> } },
            { FLANGER_TYPE, { "Flanger", make<FlangerProcessor> } },
            { REVERB_TYPE, { "Reverb", make<ReverbProcessor> } },
            { CHORUS_TYPE, { "Chorus", make<ChorusProcessor> } },
            { TREMOLO_TYPE, { "Tremolo", make<TremoloProcessor> } },
            { VIBRATO_TYPE, { "Vibrato", make<VibratoProcessor> } },
            { WISPCATCH_TYPE, { "Wispcatch", make<WispcatchProcessor> } },
            { CHANCE_GATE_TYPE, { "Chance Gate", make<GaterProcessor> } },
            { GLITCH_MACHINE_TYPE, { "Glitch Machine", make<GlitchProcessor> } },
            { STUTTER_TYPE, { "Stutter", make<StutterProcessor> } },
            { AUDIO_VISUAL_TYPE, { "AudioVisual", make<AudioVisualAP> } },
        };
        return table;
    }
}

// Returns the numbers in ascending order, the order of the map's keys, whatever the order of the
// rows above. Each call fills a new vector that the caller may change freely.
std::vector<int> InternalPlugin::getBuildableTypes()
{
    std::vector<int> types;
    for (const auto& entry : makers())
        types.push_back (entry.first);
    return types;
}

// Takes the name from the table without building a processor. A type with no row gives an empty
// string.
juce::String InternalPlugin::getTypeName (int type)
{
    const auto& table = makers();
    const auto entry = table.find (type);
    return entry != table.end() ? juce::String (entry->second.name) : juce::String();
}

// Looks up the maker, runs it and initialises the parameters before handing the processor over;
// the caller owns it. A type with no row gives a null pointer, so a number read from stored data
// needs a check before the result is used.
std::unique_ptr<InternalPlugin> InternalPlugin::CreatePluginInstance (int type)
{
    const auto& table = makers();
    const auto entry = table.find (type);
    if (entry == table.end())
        return {};

    // Parameters reach the host side only now, after the whole constructor has run.
    auto processor = entry->second.make();
    // BitCrusherProcessor already calls initParams at the end of its own constructor, so for that
    // type this is the second call: initParams has to tolerate being repeated.
    processor->initParams();
    return processor;
}
