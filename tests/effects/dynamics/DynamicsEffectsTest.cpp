/*
 * Takes both compressor effects from the factory and checks each in two passes. A fresh instance
 * at its defaults has to lower the peak of a loud chord; a second one, with random settings, goes
 * through the shared check of state round trip and rendering. The transport is created before any
 * processor and outlives them all.
 */
#include "effects/dynamics/CompressorProcessor.h"
#include "framework/InternalPluginType.h"

#include "dsp/EffectTestSupport.h"
#include "dsp/FFTTestSupport.h"

namespace dynamicsEffectsTest
{
TEST (DynamicsEffects, BuiltByTheFactoryKeptByScenesAndSafeToRender)
{
    ffttest::SharedTransport transport;

    const struct { int type; const char* name; int parameters; } cases[] {
        { COMPRESSOR_TYPE, "Compressor", 20 },
        { MULTIBAND_COMPRESSOR_TYPE, "Multiband Compressor", 24 },
    };

    // The fixed seed repeats the same settings on each run. Both cases draw from this one
    // generator, so an extra draw alters the later settings.
    juce::Random random (7);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto fresh = InternalPlugin::CreatePluginInstance (c.type);
        ASSERT_NE (fresh, nullptr);
        EXPECT_EQ (fresh->getName(), c.name);
        EXPECT_EQ (fresh->pluginId, c.type);
        EXPECT_EQ (fresh->getParameters().size(), c.parameters);

        // At its defaults a loud chord is pulled down, never up.
        fresh->prepareToPlay (48000.0, 512);
        const auto chord = effecttest::tones ({ 261.6, 329.6, 392.0, 523.3 }, 0.5, 48000, 48000.0);
        const auto out = effecttest::render (*fresh, chord, 512);
        ASSERT_TRUE (effecttest::allFinite (out));
        EXPECT_LT (effecttest::peakOf (out), effecttest::peakOf (chord));

        auto original = InternalPlugin::CreatePluginInstance (c.type);
        effecttest::randomiseParameters (*original, random);

        // Skipped when the cast gives null. nextInt excludes its bound, so the mode is 0 to 3 and
        // the two CompBy members 0 to 2.
        if (auto* compressor = dynamic_cast<CompressorProcessor*> (original.get()))
        {
            compressor->setMode (random.nextInt (4));
            compressor->useMidSideMode = random.nextBool();
            compressor->midCompBy = random.nextInt (3);
            compressor->sideCompBy = random.nextInt (3);
            effecttest::randomiseParameters (compressor->getDetectorEQ(), random);
        }

        effecttest::checkRoundTripAndRendering (*original, c.type);
    }
}

} // namespace dynamicsEffectsTest
