// The room a new Wispcatch plays: the impulse the build renders, its factory preset "Default",
// and a fresh instance that is wet from its first blocks.

#include "SpaceTestSupport.h"

#include "effects/modulation/WispcatchProcessor.h"
#include "framework/InternalPluginType.h"
#include "framework/ShippedFiles.h"
#include "presets/PresetAsset.h"

namespace defaultImpulseTest
{
namespace
{
    std::unique_ptr<WispcatchProcessor> makeWispcatch()
    {
        std::unique_ptr<WispcatchProcessor> w (dynamic_cast<WispcatchProcessor*> (InternalPlugin::CreatePluginInstance (WISPCATCH_TYPE).release()));
        spacetest::prepare (*w);
        return w;
    }

    /** The energy of a click's answer after the direct sound (from 5 ms on), once the
        convolver has swapped its impulse in (it prepares it on its own thread). */
    // The energy of the answer to one click: two seconds of it, the click's block included.
    double answerEnergy (WispcatchProcessor& w)
    {
        juce::MidiBuffer midi;
        double energy = 0.0;

        auto block = spacetest::click (spacetest::blockSize, 0, 1.0f);
        w.processBlock (block, midi);

        for (int b = 0; b < (int) (2.0 * spacetest::rate) / spacetest::blockSize; ++b)
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
                if (b * spacetest::blockSize + i > (int) (0.005 * spacetest::rate) + spacetest::blockSize)
                    energy += block.getSample (0, i) * block.getSample (0, i);

            block = spacetest::silence (spacetest::blockSize);
            w.processBlock (block, midi);
        }

        return energy;
    }

    // The impulse loads in the background and crossfades in at a block start, so a first answer
    // can come from the impulse only partly in: the answer counts once two in a row agree.
    double tailEnergyOfAClick (WispcatchProcessor& w)
    {
        double previous = -1.0;

        for (int attempt = 0; attempt < 200; ++attempt)
        {
            lumenara::test::pumpMessages (5);
            const auto energy = answerEnergy (w);

            if (energy > 0.0 && std::abs (energy - previous) <= 0.01 * energy)
                return energy;

            previous = energy;
        }

        return previous;
    }
}

TEST (DefaultImpulse, TheShippedRoomDecaysFromItsStartToSilence)
{
    const auto file = ShippedFiles::findImpulse (ShippedFiles::defaultImpulseName);
    ASSERT_TRUE (file.existsAsFile()) << "the build renders it beside the binaries";

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);

    const auto n = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> ir (1, n);
    ASSERT_TRUE (reader->read (&ir, 0, n, 0, true, false));
    EXPECT_NEAR (n / 48000.0, 1.2, 0.01);

    const auto rms = [&ir] (double from, double to) { return ir.getRMSLevel (0, (int) (from * 48000.0), (int) ((to - from) * 48000.0)); };
    EXPECT_GT (ir.getMagnitude (0, 0, 16), 0.99f);
    EXPECT_GT (rms (0.05, 0.15), 0.02f);                                       // a room, not a click
    EXPECT_LT (juce::Decibels::gainToDecibels (rms (0.9, 1.0) / rms (0.05, 0.15)), -40.0f);
    EXPECT_EQ (ir.getSample (0, n - 1), 0.0f);                                 // it ends without a click

    // Names that do not stay in the folder of shipped impulses find nothing.
    for (auto* name : { "", "..", "../Impulses/Default Room.wav", "/etc/passwd", "None.wav" })
        EXPECT_EQ (ShippedFiles::findImpulse (name), juce::File()) << name;
}

TEST (DefaultImpulse, AFreshWispcatchIsWetAtOnce)
{
    auto w = makeWispcatch();
    EXPECT_EQ (w->getConvolver().getImpulseFile(), ShippedFiles::findImpulse (ShippedFiles::defaultImpulseName));

    // "Mix" at its default: the room's tail follows the click.
    auto& mix = *w->getControlParameter (WispcatchProcessor::mixIndex);
    mix.updateValue (mix.getDefaultValue(), true, 0.0);
    EXPECT_GT (tailEnergyOfAClick (*w), 0.01);

    // All dry: nothing follows it.
    mix.updateValue (0.0f, true, 0.0);
    juce::MidiBuffer midi;
    auto block = spacetest::click (spacetest::blockSize, 0, 1.0f);
    w->processBlock (block, midi);
    for (int b = 0; b < 20; ++b)
    {
        block = spacetest::silence (spacetest::blockSize);
        w->processBlock (block, midi);
        EXPECT_LT (block.getMagnitude (0, spacetest::blockSize), 1.0e-4f);
    }
}

TEST (DefaultImpulse, TheFactoryPresetDefaultIsTheShippedRoomAtItsDefaultMix)
{
    const auto factory = juce::File (LUMENARA_BINARY_DIR).getChildFile ("instruments/Presets");
    ASSERT_TRUE (factory.getChildFile ("Wispcatch/Core/Default.fx").existsAsFile());
    ::setenv ("LUMENARA_FACTORY_PRESETS", factory.getFullPathName().toRawUTF8(), 1);

    auto w = makeWispcatch();
    const auto loaded = lumenara::test::pumpUntil ([&w] { return w->getCurrentPresetName() == "Default" && ! w->isLoading(); }, 10000);
    ::unsetenv ("LUMENARA_FACTORY_PRESETS");
    ASSERT_TRUE (loaded);

    // Its asset names the shipped room, which plays without a download.
    EXPECT_EQ (PresetAsset::getAssetFile (w->metaTree).getFileName(), ShippedFiles::defaultImpulseName);
    EXPECT_EQ (w->getConvolver().getImpulseFile(), ShippedFiles::findImpulse (ShippedFiles::defaultImpulseName));
    EXPECT_NEAR (w->getControlParameter (WispcatchProcessor::mixIndex)->getParamValue(), 85.0f, 0.5f);
    EXPECT_GT (tailEnergyOfAClick (*w), 0.01);
}

} // namespace defaultImpulseTest
