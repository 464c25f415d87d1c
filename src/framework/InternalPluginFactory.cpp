// The internal effect factory: builds a processor from its type number, the key under which
// effect slots, scenes and the known plug-in list name internal effects.

#include "InternalPlugin.h"

#include "GainProcessor.h"
#include "InternalPluginType.h"
#include "LimiterProcessor.h"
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

    // Turns a constructor into a plain function: every instantiation has the same signature, so
    // its address fits Maker and can stand in the table. A processor listed there must therefore
    // derive from InternalPlugin and have a constructor that takes no arguments.
    template <typename Processor>
    std::unique_ptr<InternalPlugin> make()
    {
        // The pointer converts to the base type on return, so the processor is later destroyed
        // through InternalPlugin, whose destructor has to be virtual for that.
        return std::make_unique<Processor>();
    }

    /** One entry per type number that has a processor; a type without one builds nothing. */
    const std::map<int, Maker>& makers()
    {
        // Built on the first call, which C++ makes safe between threads, and shared by both
        // lookups below. Keys must be unique: two rows with the same number still compile, but the
        // map keeps just one of them.
        static const std::map<int, Maker> table {
            { AUTO_FILTER_TYPE,   make<AutoFilterProcessor> },
            { FFT_PROCESSOR_TYPE, make<FFTProcessor> },
            { LIMITER_TYPE,       make<LimiterProcessor> },
            { GAIN_TYPE,          make<GainProcessor> },
            { MULTIBAND_EQ_TYPE,  make<MultiBandEQProcessor> },
            { OMBREL_EQ_TYPE,     make<OmbrelEQAP> },
            { GRAPHIC_EQ_TYPE,    make<GraphicEQProcessor> },
            { COMPRESSOR_TYPE,    make<CompressorProcessor> },
            { MULTIBAND_COMPRESSOR_TYPE, make<MBandCompressorProcessor> },
            { ENVELOPE_FOLLOWER_TYPE, make<EnvFollowerProcessor> },
            { BITCRUSHER_TYPE,    make<BitCrusherProcessor> },
            { OVERDRIVE_TYPE,     make<OverdriveProcessor> },
            { MORAVELLE_TYPE,     make<MoravelleAP> },
            { ZESTORA_TYPE,       make<ZestoraProcessor> },
            { STEREOIZER_TYPE,    make<StereoizerProcessor> },
            { VOCODER_TYPE,       make<Vocoder> },
            { RING_MOD_TYPE,      make<RingModProcessor> },
            { DELAY_TYPE,         make<DelayProcessor> },
            { FLANGER_TYPE,       make<FlangerProcessor> },
            { REVERB_TYPE,        make<ReverbProcessor> },
            { CHORUS_TYPE,        make<ChorusProcessor> },
            { TREMOLO_TYPE,       make<TremoloProcessor> },
            { VIBRATO_TYPE,       make<VibratoProcessor> },
            { WISPCATCH_TYPE,     make<WispcatchProcessor> },
            { CHANCE_GATE_TYPE,   make<GaterProcessor> },
            { GLITCH_MACHINE_TYPE, make<GlitchProcessor> },
            { STUTTER_TYPE,       make<StutterProcessor> },
            { AUDIO_VISUAL_TYPE,  make<AudioVisualAP> },
        };
        return table;
    }
}

// Reads the same table that CreatePluginInstance searches, so a new row there is enough to make a
// type both listed and buildable. The numbers come out in ascending order, whatever the order of
// the rows, because the map sorts by key.
std::vector<int> InternalPlugin::getBuildableTypes()
{
    std::vector<int> types;
    for (const auto& entry : makers())
        types.push_back (entry.first);
    return types;
}

// Ownership passes to the caller, who must test the result: an unknown number gives an empty
// pointer rather than an error.
std::unique_ptr<InternalPlugin> InternalPlugin::CreatePluginInstance (int type)
{
    const auto& table = makers();
    // A lookup with find leaves the table as it is; the const map has no operator[], which would
    // add a null maker for an unknown number.
    const auto entry = table.find (type);
    if (entry == table.end())
        return {};

    // Parameters reach the host side only now, after the whole constructor has run.
    auto processor = entry->second();
    // The makers only construct, so code that creates a processor by another route has to take
    // this step itself.
    processor->initParams();
    return processor;
}
