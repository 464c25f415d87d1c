/*
 * Takes three equaliser types through the plugin factory and checks identity, parameter count and
 * the output at default settings. A second instance then gets random settings and goes through a
 * round trip and rendering. One loop drives a table of cases, so another equaliser needs only a
 * row, unless it keeps state outside its parameters as the banded one does.
 */
#include "dsp/OmbrelEQAP.h"
#include "framework/InternalPluginType.h"

#include "EffectTestSupport.h"
#include "FFTTestSupport.h"

namespace equaliserEffectsTest
{
TEST (EqualiserEffects, BuiltByTheFactoryKeptByScenesAndSafeToRender)
{
    ffttest::SharedTransport transport;

    const struct { int type; const char* name; int parameters; } cases[] {
        { MULTIBAND_EQ_TYPE, "MultiBand EQ", 7 },
        { OMBREL_EQ_TYPE, "Ombrel EQ", 32 },
        { GRAPHIC_EQ_TYPE, "Graphic Equalizer", 33 },
    };

    // Fixed seed, so a failure repeats. The generator runs on through all cases, so reordering the
    // rows changes the values each one gets.
    juce::Random random (42);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto fresh = InternalPlugin::CreatePluginInstance (c.type);
        ASSERT_NE (fresh, nullptr);
        EXPECT_EQ (fresh->getName(), c.name);
        EXPECT_EQ (fresh->pluginId, c.type);
        EXPECT_EQ (fresh->getParameters().size(), c.parameters);

        // At its defaults a chord at -6 dBFS per note comes out finite and not much louder.
        fresh->prepareToPlay (48000.0, 512);
        const auto chord = effecttest::tones ({ 261.6, 329.6, 392.0, 523.3 }, 0.5, 48000, 48000.0);
        const auto out = effecttest::render (*fresh, chord, 512);
        ASSERT_TRUE (effecttest::allFinite (out));
        EXPECT_LT (effecttest::peakOf (out), 1.5f * effecttest::peakOf (chord));

        auto original = InternalPlugin::CreatePluginInstance (c.type);
        effecttest::randomiseParameters (*original, random);

        if (auto* ombrel = dynamic_cast<OmbrelEQAP*> (original.get()))
        {
            // Shapes, slopes and switches are scene keys of their own.
            const int shapes[] { FilterBand::lowPass, FilterBand::highShelf, FilterBand::notch, FilterBand::peak };
            for (int k = 0; k < OmbrelEQAP::numBands; ++k)
            {
                auto& band = ombrel->getBand (k);
                band.set = random.nextBool();
                band.enabled = random.nextBool();
                band.filterType = shapes[random.nextInt (4)];
                // Gives 1, 2, 4 or 8: a draw of 3 becomes 1 << 3 = 8.
                band.order = 1 << random.nextInt (4);
                band.use_R = random.nextBool();
                // The band's fields are written directly, so the filter is rebuilt only once all
                // five are set.
                ombrel->rebuildFilter (k);
            }
        }

        effecttest::checkRoundTripAndRendering (*original, c.type);
    }
}

} // namespace equaliserEffectsTest
