// Wispcatch, the recorded-space effect: its parameters, the dry/wet and output gains, the
// pre-delay, the impulse that comes with its preset (also when it arrives later), its scene,
// what a non-finite input does, and a feedback loop through a host's send.

#include "SpaceTestSupport.h"

#include "effects/modulation/FeedbackDetector.h"
#include "effects/modulation/WispcatchProcessor.h"
#include "framework/InternalPluginType.h"
#include "online/DownloadLocation.h"
#include "support/TestFolders.h"

namespace wispcatchTest
{
namespace
{
    std::unique_ptr<WispcatchProcessor> makeWispcatch()
    {
        std::unique_ptr<WispcatchProcessor> w (dynamic_cast<WispcatchProcessor*> (InternalPlugin::CreatePluginInstance (WISPCATCH_TYPE).release()));
        spacetest::prepare (*w);
        return w;
    }

    /** A short decaying impulse written as a real file. */
    juce::File writeImpulse (const juce::File& file)
    {
        juce::AudioBuffer<float> h (1, 2000);
        for (int i = 0; i < h.getNumSamples(); ++i)
            h.setSample (0, i, std::exp (-0.003f * (float) i) * (i % 7 == 0 ? 1.0f : -0.3f));
        spacetest::writeWav (file, h, 48000.0);
        return file;
    }

    /** Makes the preset's asset an impulse whose file lands where its link maps to. */
    juce::File setAsset (InternalPlugin& p, const juce::String& name)
    {
        const juce::URL link ("https://service.example/API/Media/5462/Wispcatch/" + name);
        auto meta = p.metaTree;
        meta.removeChild (meta.getChildWithName ("asset"), nullptr);
        meta.appendChild (juce::ValueTree ("asset").setProperty ("download_link", link.toString (false), nullptr), nullptr);
        return DownloadLocation::forAddress (link);
    }
}

TEST (Wispcatch, ParametersSharedWithItsParts)
{
    auto w = makeWispcatch();

    const struct { const char* name; const char* id; } expected[] = {
        { "Mix", "Mix" }, { "Push", "PreGain" }, { "PreDelay", "PreDelay" }, { "Hi", "Hi" },
        { "Mid Hi", "MidHi" }, { "Mid", "Mid" }, { "Lo", "Low" }, { "Out", "Volume" },
    };
    ASSERT_EQ (w->getNumParams(), 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (w->getControlParameter (i)->getName(), expected[i].name);
        EXPECT_EQ (w->getControlParameter (i)->getId().toString(), expected[i].id);
    }

    EXPECT_EQ (w->getName(), "Wispcatch");
    EXPECT_EQ (w->getPlugID().toString(), "Wispcatch");
    EXPECT_EQ (w->pluginId, CONVOLUTION_TYPE);
    EXPECT_EQ (w->getControlParameter (WispcatchProcessor::outIndex)->getParam(), w->outNode.volume.getParam());
    EXPECT_EQ (w->getControlParameter (WispcatchProcessor::pushIndex)->getParam(),
               w->getCompressor().getControlParameter (CompressorProcessor::preGainIndex)->getParam());
    EXPECT_EQ (w->getControlParameter (WispcatchProcessor::loIndex)->getParam(),
               w->getEqualiser().getControlParameter (MultiBandEQProcessor::lowIndex)->getParam());
    EXPECT_NEAR (w->getControlParameter (WispcatchProcessor::mixIndex)->getDefaultValue(), 0.85f, 1.0e-6f);

    auto& compressor = w->getCompressor();
    EXPECT_FLOAT_EQ (compressor.getControlParameter (CompressorProcessor::thresholdIndex)->getParamValue(), -16.0f);
    EXPECT_FLOAT_EQ (compressor.getControlParameter (CompressorProcessor::ratioIndex)->getValue(), 0.75f);
    EXPECT_EQ (compressor.getControlParameter (CompressorProcessor::autoReleaseIndex)->getParamValue(), 1.0f);
    EXPECT_EQ (compressor.getControlParameter (CompressorProcessor::softClipIndex)->getParamValue(), 1.0f);
    EXPECT_EQ (w->getLatencySamples(), 0);
}

TEST (Wispcatch, MixZeroIsDryAndOutAtMinus100IsSilence)
{
    auto w = makeWispcatch();
    w->loadImpulseFromFile (writeImpulse (lumenara::test::makeTempFolder ("space").getChildFile ("hall.wav")));
    w->getControlParameter (WispcatchProcessor::mixIndex)->setParamValue (0.0f);

    const auto input = spacetest::noise (24000);
    auto out = effecttest::render (*w, input, spacetest::blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 9600; i < input.getNumSamples(); ++i)   // past the stages' fade-in
            ASSERT_EQ (out.getSample (c, i), input.getSample (c, i)) << c << " " << i;

    // "Out" reaches -100 dB only below its own range; there the effect is silent.
    auto* outParam = w->getControlParameter (WispcatchProcessor::outIndex);
    outParam->setRange (-100.0f, 6.0f);
    outParam->setParamValue (-100.0f);
    w->getControlParameter (WispcatchProcessor::mixIndex)->setParamValue (100.0f);
    out = effecttest::render (*w, input, spacetest::blockSize);
    EXPECT_EQ (out.getMagnitude (0, 9600, input.getNumSamples() - 9600), 0.0f);
}

TEST (Wispcatch, PreDelayIsMillisecondsAtTheDeviceRate)
{
    const auto impulse = writeImpulse (lumenara::test::makeTempFolder ("space").getChildFile ("hall.wav"));
    juce::AudioBuffer<float> wet[2];
    const float preDelays[] { 0.0f, 100.0f };

    for (int k = 0; k < 2; ++k)
    {
        auto w = makeWispcatch();
        w->loadImpulseFromFile (impulse);
        spacetest::prepare (*w);
        w->getControlParameter (WispcatchProcessor::preDelayIndex)->setParamValue (preDelays[k]);
        effecttest::render (*w, spacetest::silence (24000), spacetest::blockSize);
        wet[k] = effecttest::render (*w, spacetest::click (24000, 100, 0.25f), spacetest::blockSize);
    }

    // Fully wet by default (the framework's 100 %): the second is the first, 4800 samples on.
    const auto first = spacetest::peakIndex (wet[0]);
    EXPECT_EQ (spacetest::peakIndex (wet[1]), first + 4800);
    EXPECT_NEAR (wet[1].getSample (0, first + 4800), wet[0].getSample (0, first), 1.0e-3f);
}

TEST (Wispcatch, ThePresetsImpulseIsLoadedAlsoWhenItArrivesLater)
{
    auto w = makeWispcatch();
    const auto asset = setAsset (*w, "Hall.wav");
    ASSERT_NE (asset, juce::File());
    asset.deleteFile();

    // The scene finds no file: the convolver keeps its response, without a path.
    w->loadImpulseFromFile (writeImpulse (lumenara::test::makeTempFolder ("space").getChildFile ("old.wav")));
    juce::ValueTree scene ("Wispcatch");
    w->loadScene (scene);
    EXPECT_EQ (w->getConvolver().getImpulseFile(), juce::File());

    // The asset's download finishes: it becomes the impulse.
    asset.getParentDirectory().createDirectory();
    writeImpulse (asset);
    API_Adaptor::Response download;
    download.url = juce::URL (asset);
    download.text = asset.getFullPathName();
    w->apiAdaptor.addResponse (download);
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return w->getConvolver().getImpulseFile() == asset; }, 60000));

    // A scene load with the asset on disk takes it at once.
    auto other = makeWispcatch();
    setAsset (*other, "Hall.wav");
    other->loadScene (scene);
    EXPECT_EQ (other->getConvolver().getImpulseFile(), asset);
}

TEST (Wispcatch, TheSceneKeepsTheEqualiserAndItsOwnKeys)
{
    auto w = makeWispcatch();
    w->getEqualiser().getControlParameter (MultiBandEQProcessor::freqLoIndex)->setParamValue (400.0f);
    w->getControlParameter (WispcatchProcessor::hiIndex)->setParamValue (-6.0f);

    juce::MemoryBlock state;
    w->getStateInformation (state);
    const auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
    EXPECT_TRUE (tree.getChildWithName ("MultiBandEQ").isValid());
    EXPECT_TRUE (tree.hasProperty ("numOfMods")) << "the equaliser's save must not wipe the effect's own keys";

    auto restored = makeWispcatch();
    restored->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (lumenara::test::waitUntilLoaded (*restored));
    ASSERT_TRUE (lumenara::test::waitUntilLoaded (restored->getEqualiser()));
    EXPECT_NEAR (restored->getEqualiser().getControlParameter (MultiBandEQProcessor::freqLoIndex)->getParamValue(), 400.0f, 1.0f);
    EXPECT_NEAR (restored->getControlParameter (WispcatchProcessor::hiIndex)->getParamValue(), -6.0f, 1.0e-3f);
    EXPECT_TRUE (restored->mixParam.getParam()->isIntegerOnly());
}

TEST (Wispcatch, ANonFiniteInputDoesNotSilenceItForGood)
{
    auto w = makeWispcatch();
    w->loadImpulseFromFile (writeImpulse (lumenara::test::makeTempFolder ("space").getChildFile ("hall.wav")));
    spacetest::prepare (*w);
    effecttest::render (*w, spacetest::noise (9600), spacetest::blockSize);

    auto poisoned = spacetest::noise (spacetest::blockSize);
    poisoned.setSample (1, 17, std::numeric_limits<float>::quiet_NaN());
    poisoned.setSample (0, 30, std::numeric_limits<float>::infinity());
    juce::MidiBuffer midi;
    w->processBlock (poisoned, midi);
    EXPECT_TRUE (effecttest::allFinite (poisoned));

    const auto after = effecttest::render (*w, spacetest::noise (24000, 5), spacetest::blockSize);
    EXPECT_TRUE (effecttest::allFinite (after));
    EXPECT_GT (after.getMagnitude (0, 12000, 12000), 0.01f);
}

namespace
{
    /** Wispcatch in a host whose send brings its output back to its input 50 ms later at a
        quarter of its level, over a quiet noise source; the loop can be cut. */
    struct FeedbackRig
    {
        FeedbackRig()
        {
            // The loudest settings: the effect's own gain, some 20 dB, drives the loop.
            w->getControlParameter (WispcatchProcessor::pushIndex)->setParamValue (20.0f);
            w->getControlParameter (WispcatchProcessor::outIndex)->setParamValue (6.0f);
        }

        /** One host block; returns the effect's output level. */
        float block (bool loop)
        {
            juce::AudioBuffer<float> b (2, spacetest::blockSize);
            for (int i = 0; i < spacetest::blockSize; ++i)
            {
                const auto source = 0.003f * (noise.nextFloat() - 0.5f);
                const auto back = loop ? 0.25f * ring[(size_t) ((position + i) % delay)] : 0.0f;
                b.setSample (0, i, source + back);
                b.setSample (1, i, source + back);
            }

            juce::MidiBuffer midi;
            w->processBlock (b, midi);

            for (int i = 0; i < spacetest::blockSize; ++i)
                ring[(size_t) ((position + i) % delay)] = b.getSample (0, i);
            position = (position + spacetest::blockSize) % delay;
            return b.getRMSLevel (0, 0, spacetest::blockSize);
        }

        /** Blocks until the flag is as wanted (at most the given seconds); the blocks taken. */
        int until (bool flagged, bool loop, double seconds)
        {
            const auto most = (int) (seconds * spacetest::rate / spacetest::blockSize);
            for (int n = 1; n <= most; ++n)
            {
                block (loop);
                if (w->feedbackDetected.load() == flagged)
                    return n;
            }
            return -1;
        }

        std::unique_ptr<WispcatchProcessor> w = makeWispcatch();
        static constexpr int delay = 2400;
        std::vector<float> ring = std::vector<float> ((size_t) delay, 0.0f);
        int position = 0;
        juce::Random noise { 1 };
    };
}

TEST (Wispcatch, AFeedbackLoopThroughADelayIsFoundSilencedAndLetGoOnceItStops)
{
    // Without the loop the same loud settings hold their level: never taken for feedback.
    {
        FeedbackRig rig;
        ASSERT_TRUE (lumenara::test::waitUntilLoaded (*rig.w));
        EXPECT_EQ (rig.until (true, false, 3.0), -1);
    }

    FeedbackRig rig;
    ASSERT_TRUE (lumenara::test::waitUntilLoaded (*rig.w));

    // The loop builds up and is found within a second and a half; from then on, silence.
    ASSERT_GT (rig.until (true, true, 1.5), 0);
    EXPECT_EQ (rig.block (true), 0.0f);

    // The host cuts the loop: after half a second of silence the effect plays again, and
    // playing the source alone it stays so.
    const auto silentBlocks = rig.until (false, false, 2.0);
    EXPECT_NEAR (silentBlocks * spacetest::blockSize / spacetest::rate, 0.5, 0.05);
    EXPECT_EQ (rig.until (true, false, 2.0), -1);
    EXPECT_GT (rig.block (false), 0.0f);

    // A click on the editor's banner lets it play again at once.
    FeedbackRig clicked;
    ASSERT_TRUE (lumenara::test::waitUntilLoaded (*clicked.w));
    ASSERT_GT (clicked.until (true, true, 1.5), 0);
    clicked.w->feedbackDetected = false;
    EXPECT_GT (clicked.block (false), 0.0f);
}

TEST (FeedbackDetector, ARiseWellAboveTheInputIsALoopAndAHeldOrQuietOneIsNot)
{
    // Half a second of slices of 50 ms at 48 kHz in blocks of 512, the levels in dB.
    struct Case { const char* what; float inputStart, inputEnd, outputStart, outputEnd; bool loop; };
    const Case cases[] = {
        { "rising 20 dB above the input",       -50.0f, -30.0f, -30.0f, -10.0f, true },
        { "loud but holding its level",         -40.0f, -40.0f, -20.0f, -19.0f, false },
        { "rising, but near the input",         -50.0f, -20.0f, -45.0f, -15.0f, false },
        { "rising with hardly any input",       -75.0f, -65.0f, -50.0f, -30.0f, false },
    };

    for (const auto& c : cases)
    {
        FeedbackDetector d;
        d.prepare (48000.0);
        const auto blocks = (int) (1.2 * 48000.0 / 512.0);
        for (int b = 0; b < blocks && ! d.isDetected(); ++b)
        {
            const auto t = juce::jmin (1.0f, (float) b / (float) blocks);
            d.process (juce::Decibels::decibelsToGain (c.inputStart + t * (c.inputEnd - c.inputStart)),
                       juce::Decibels::decibelsToGain (c.outputStart + t * (c.outputEnd - c.outputStart)), 512);
        }
        EXPECT_EQ (d.isDetected(), c.loop) << c.what;
    }
}

} // namespace wispcatchTest
