/*
 * Sends blocks of constant 1.0 through an effect whose plug-in puts out silence, so that an output
 * sample shows directly how much of the dry signal is left. The fade carries over from one block
 * to the next, so the order and number of runs matter: a test first runs enough blocks to end a
 * fade before it measures anything else. The state test uses a gain plug-in instead and passes its
 * state through scene trees, pumping messages because a restore may take effect later.
 */
#include "ChainTestSupport.h"

#include "framework/PluginEffect.h"

#include <regex>
#include <thread>

namespace pluginEffectTest
{
using namespace lumenara::test;

namespace
{
    struct SilencedEffect
    {
        explicit SilencedEffect (int pluginChannels = 2)
        {
            auto p = std::make_unique<Silencer> (pluginChannels);
            // Taken before the move: the effect owns the plug-in from then on, and this pointer
            // only watches it.
            silencer = p.get();
            effect->setPlugin (std::move (p));
            effect->prepareToPlay (44100.0, 500);
        }

        /** One block of 1.0 on every channel through the effect. */
        juce::AudioBuffer<float> run (int channels = 2, int n = 500)
        {
            auto b = constantBuffer (channels, n, 1.0f);
            juce::MidiBuffer midi;
            effect->processBlock (b, midi, grid);
            return b;
        }

        PluginEffect::Ptr effect { new PluginEffect (nullptr) };
        Silencer* silencer = nullptr;
        ControlGrid grid;
    };

    // Looks at every fiftieth sample of the first two channels, so the block must have at least
    // two.
    void expectRamp (const juce::AudioBuffer<float>& b, float from, float stepPerSample)
    {
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < b.getNumSamples(); k += 50)
                EXPECT_NEAR (b.getSample (c, k), from + stepPerSample * (float) k, 1e-5) << "channel " << c << " sample " << k;
    }
}

TEST (PluginEffect, NewPluginFadesInAndSwitchesFadeOverAThousandSamples)
{
    SilencedEffect s;
    EXPECT_EQ (s.effect->getName(), "Silencer");

    // The silencer's share rises from 0 to 1 over 1000 samples: dry × (1 − k / 1000).
    expectRamp (s.run(), 1.0f, -0.001f);
    // The fade goes on where the last block left it: after 500 of 1000 samples the dry share is
    // 0.5, and this block takes it to 0.
    expectRamp (s.run(), 0.5f, -0.001f);
    EXPECT_EQ (s.run().getMagnitude (0, 500), 0.0f);

    // "Mix" 50: half the incoming signal, half the plug-in's; a third channel passes.
    s.effect->mixParam.setParamValue (50.0f);
    // Two blocks, 1000 samples, let the new mix settle before the third is measured.
    s.run (3);
    s.run (3);
    auto half = s.run (3);
    EXPECT_FLOAT_EQ (half.getSample (0, 10), 0.5f);
    EXPECT_FLOAT_EQ (half.getSample (1, 499), 0.5f);
    EXPECT_FLOAT_EQ (half.getSample (2, 10), 1.0f);

    // Switched off, the share fades out while the plug-in keeps running.
    s.effect->mixParam.setParamValue (100.0f);
    // Brings the plug-in's share back to full, so that the dry signal starts from 0 in the ramp
    // below.
    s.run();
    s.run();
    const auto before = s.silencer->blocks.load();
    s.effect->enabledParam.setParamValue (0.0f);
    expectRamp (s.run(), 0.0f, 0.001f);
    expectRamp (s.run(), 0.5f, 0.001f);
    EXPECT_FLOAT_EQ (s.run().getSample (1, 250), 1.0f);
    // Three blocks ran since the switch, the last one fully dry, and each still reached the
    // plug-in.
    EXPECT_EQ (s.silencer->blocks.load(), before + 3);
}

TEST (PluginEffect, PluginWithFewerChannelsFeedsBothOutputChannels)
{
    const struct { int pluginChannels, bufferChannels; } cases[] = { { 1, 2 }, { 2, 1 }, { 1, 1 } };

    for (auto& c : cases)
    {
        SilencedEffect s (c.pluginChannels);
        // Four blocks are 2000 samples, twice the fade. Any 1.0 left after them comes from a
        // channel the plug-in's output did not reach.
        for (int i = 0; i < 4; ++i)
            s.run (c.bufferChannels);

        const auto out = s.run (c.bufferChannels);
        for (int ch = 0; ch < c.bufferChannels; ++ch)
            EXPECT_EQ (out.getMagnitude (ch, 0, 500), 0.0f) << c.pluginChannels << " into " << c.bufferChannels;
    }
}

TEST (PluginEffect, AudioThreadNeverWaitsForTheEffectsLock)
{
    SilencedEffect s;
    // With the fade over, a processed block would be silent, so a 1.0 further down can only come
    // from a block that was passed through.
    for (int i = 0; i < 4; ++i)
        s.run();

    // Another thread holds the lock, as a long state restore would.
    juce::WaitableEvent held, release;
    bool releasedByTest = false;
    std::thread holder ([&]
    {
        const juce::ScopedLock sl (s.effect->getLock());
        held.signal();
        // Ends after ten seconds at the latest: a block that did wait for the lock makes this
        // false and fails the test instead of hanging it.
        releasedByTest = release.wait (10000);
    });
    // Without this the block could run before the thread has the lock, and would find it free.
    held.wait();

    const auto passed = s.run();
    release.signal();
    // The join also makes it safe to read the flag the thread wrote.
    holder.join();

    EXPECT_TRUE (releasedByTest) << "the block waited for the lock";
    EXPECT_FLOAT_EQ (passed.getSample (0, 0), 1.0f);   // the block passed unprocessed
    EXPECT_FLOAT_EQ (passed.getSample (1, 499), 1.0f);

    // The effect then comes back with a fade rather than a jump.
    expectRamp (s.run(), 1.0f, -0.001f);
}

TEST (PluginEffect, SceneStateReachesOnlyThePluginItNamesWithinTheSizeLimit)
{
    PluginEffect::Ptr effect (new PluginEffect (nullptr));
    effect->setPlugin (InternalPlugin::CreatePluginInstance (GAIN_TYPE), nullptr);
    auto* gain = dynamic_cast<GainProcessor*> (effect->getPlugin())->getControlParameter (0);
    ASSERT_EQ (effect->getPluginIdentifier(), nativeEntry (GAIN_TYPE).createIdentifierString());

    gain->setParamValue (-12.0f);
    juce::ValueTree scene ("effect0");
    effect->saveScene (scene);
    EXPECT_EQ (scene["pluginName"].toString(), effect->getPluginIdentifier());

    const auto hex = scene["state"].toString();
    EXPECT_TRUE (std::regex_match (hex.toStdString(), std::regex ("[0-9a-f]{2}( [0-9a-f]{2})*"))) << hex;
    for (auto id : { "enabled", "Mix", "Live" })
        EXPECT_TRUE (scene.getChildWithName (id).isValid()) << id;

    // Moves the gain away from the saved −12, so that a restore shows as a return to it.
    gain->setParamValue (0.0f);

    auto foreign = scene.createCopy();
    // The state itself stays valid, so only the name can be the reason for leaving it alone.
    foreign.setProperty ("pluginName", nativeEntry (LIMITER_TYPE).createIdentifierString(), nullptr);
    effect->loadScene (foreign);
    pumpMessages (300);
    EXPECT_EQ (gain->getParamValue(), 0.0f);

    // A state past the size limit is refused whole, valid as it may be.
    juce::MemoryBlock bytes;
    bytes.loadFromHexString (hex);
    auto padded = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    // The padding alone is as long as the limit, so the written tree exceeds it, yet it still
    // reads as a tree.
    padded.setProperty ("padding", juce::String::repeatedString ("x", PluginEffect::maxStateBytes), nullptr);
    juce::MemoryOutputStream paddedBytes;
    padded.writeToStream (paddedBytes);
    auto huge = scene.createCopy();
    // Groups of one byte give the same spaced hex that the pattern above asks of a saved state.
    huge.setProperty ("state", juce::String::toHexString (paddedBytes.getData(), (int) paddedBytes.getDataSize(), 1), nullptr);
    effect->loadScene (huge);
    pumpMessages (300);
    EXPECT_EQ (gain->getParamValue(), 0.0f);

    // The unchanged scene does load, which shows that the two refusals came from the changes made
    // to the copies.
    effect->loadScene (scene);
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (gain->getParamValue() + 12.0f) < 1e-3f; }, 60000));
}

} // namespace pluginEffectTest
