// The staff's maintenance thread: offered to staff only, it exports the presets of store packs
// as one zip per pack and leaves the user's own presets out; the synthesizer's repair of a
// preset before it goes back to the store.

#include "framework/ChainTestSupport.h"
#include "framework/globals.h"
#include "presets/PresetFolders.h"
#include "presets/PresetMaintenance.h"
#include "support/LinkLoops.h"
#include "synth/LumenaraSynthAP.h"

#include <gtest/gtest.h>

namespace presetMaintenanceTest
{
using namespace lumenara::test;

namespace
{
    void signIn (ScaleProcessor& p, const char* email)
    {
        juce::ValueTree user ("user");
        user.setProperty ("email", email, nullptr);
        user.setProperty ("id", 7, nullptr);
        p.sharedData->update_VQ_UserData (user);
    }
}

TEST (PresetMaintenance, ExportsStorePacksAsZipsAndOnlyForStaff)
{
    PresetFolders::getUserPresets().deleteRecursively();
    PresetMaintenance::getExportFolder().deleteRecursively();

    // Presets the library knows, each with its pack and asset.
    ScaleProcessor p;
    const auto plugin = PresetFolders::getUserPresets().getChildFile ("Scaler");
    for (auto path : { "Store Pack/Lead.fx", "Store Pack/Pad.fx", "User/Mine.fx" })
    {
        const auto f = plugin.getChildFile (path);
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("<Preset name=\"" + f.getFileNameWithoutExtension() + "\" pack=\"" + f.getParentDirectory().getFileName()
                           + "\"><asset id=\"5\"/></Preset>");
        p.addPreset (f);
    }
    signIn (p, "someone@example.invalid");
    p.launchPresetScanner (PresetMaintenance::exportAll);
    EXPECT_EQ (p.presetScannerThread, nullptr);

    // Links that loop in a pack's export folder, left by an earlier export: the zip still
    // holds each file once.
    const auto packExport = PresetMaintenance::getExportFolder().getChildFile ("Scaler/Store Pack");
    ASSERT_TRUE (packExport.getChildFile ("Presets").createDirectory());
    for (auto* link : { "a", "b" })
        ASSERT_TRUE (juce::File::createSymbolicLink (packExport.getChildFile (link), ".", true));
    ASSERT_TRUE (juce::File::createSymbolicLink (packExport.getChildFile ("Presets/up"), "..", true));

    signIn (p, "staff@harrowmint.software");
    p.launchPresetScanner (PresetMaintenance::exportAll);
    ASSERT_NE (p.presetScannerThread, nullptr);
    endProgramUnless (pumpUntil ([&] { return ! p.presetScannerThread->isThreadRunning(); }, walkBoundMs), "the export");

    const auto folder = PresetMaintenance::getExportFolder().getChildFile ("Scaler");
    const auto zip = folder.getChildFile ("Store Pack.zip");
    ASSERT_TRUE (zip.existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("User.zip").exists());

    juce::ZipFile archive (zip);
    juce::StringArray names;
    for (int i = 0; i < archive.getNumEntries(); ++i)
        names.add (archive.getEntry (i)->filename);
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "Presets/Scaler/Store Pack/Lead.fx", "Presets/Scaler/Store Pack/Pad.fx" }));

    // The preset files themselves stay where they were.
    EXPECT_TRUE (plugin.getChildFile ("User/Mine.fx").existsAsFile());
    EXPECT_TRUE (plugin.getChildFile ("Store Pack/Lead.fx").existsAsFile());

    signIn (p, "someone@example.invalid");
}

TEST (PresetMaintenance, TheSynthesizersRepairSetsBrokenSettingsBackAndReportsOldPresets)
{
    LumenaraSynthAP synth;
    ASSERT_TRUE (waitUntilLoaded (synth));
    synth.metaTree.setProperty ("name", "Old Pad", nullptr);
    synth.metaTree.setProperty ("product_version", "8.5", nullptr);

    auto p = [&synth] (int index) { return synth.getControlParameter (index); };
    auto set = [&p] (int index, float normalised) { p (index)->setValueNotifyingHost (normalised); };

    set (LumenaraSynthAP::filterFreqIndex, 0.9f);
    set (LumenaraSynthAP::filterEnvStrIndex, 0.4f);
    set (LumenaraSynthAP::filterResIndex, 0.8f);
    set (LumenaraSynthAP::releaseIndex, 0.9f);
    set (LumenaraSynthAP::sustainIndex, 0.1f);

    // A bit crusher left live with almost no bits: live off, bits back where it sounds.
    auto& slot = *synth.getEffectsHost()->getPluginRef (0);
    ASSERT_TRUE (loadInto (slot, nativeEntry (BITCRUSHER_TYPE)));
    auto* crusher = slot.getEffect();
    crusher->setLiveMode (true);
    crusher->getControlParameter (3)->setValueNotifyingHost (0.01f);
    ASSERT_NE (crusher->liveParam.getValue(), 0.0f);

    juce::StringArray report;
    EXPECT_TRUE (synth.repairLoadedPreset (report));

    // The filter and its envelope share the range again.
    EXPECT_NEAR (p (LumenaraSynthAP::filterFreqIndex)->getValue(), 0.66f, 0.01f);
    EXPECT_NEAR (p (LumenaraSynthAP::filterEnvStrIndex)->getValue(), 0.34f, 0.01f);
    EXPECT_NEAR (p (LumenaraSynthAP::filterResIndex)->getValue(), 0.5f, 0.01f);
    EXPECT_NEAR (p (LumenaraSynthAP::releaseIndex)->getValue(), 0.25f, 0.01f);
    EXPECT_NEAR (p (LumenaraSynthAP::sustainIndex)->getValue(), 0.75f, 0.01f);
    EXPECT_EQ (crusher->liveParam.getValue(), 0.0f);
    EXPECT_NEAR (crusher->getControlParameter (3)->getValue(), 0.7f, 0.01f);

    // An old preset is reported as one without its asset, not as one without sounds.
    EXPECT_TRUE (report.contains ("NO ASSET ?\?!  Old Pad")) << report.joinIntoString ("|");
    EXPECT_FALSE (report.joinIntoString ("|").contains ("NO SOUNDS"));

    // Settings in range stay as they are.
    set (LumenaraSynthAP::filterFreqIndex, 0.5f);
    set (LumenaraSynthAP::filterEnvStrIndex, 0.3f);
    synth.repairLoadedPreset (report);
    EXPECT_NEAR (p (LumenaraSynthAP::filterFreqIndex)->getValue(), 0.5f, 0.01f);
    EXPECT_NEAR (p (LumenaraSynthAP::filterEnvStrIndex)->getValue(), 0.3f, 0.01f);
}

TEST (PresetMaintenance, TheRepairFindsTheReverbsAndTheOverdrivesValuesByTheirSceneKeys)
{
    LumenaraSynthAP synth;
    ASSERT_TRUE (waitUntilLoaded (synth));
    synth.metaTree.setProperty ("name", "Big Room", nullptr);
    synth.metaTree.setProperty ("product_version", "9.09", nullptr);

    auto& reverbSlot = *synth.getEffectsHost()->getPluginRef (0);
    auto& driveSlot = *synth.getEffectsHost()->getPluginRef (1);
    ASSERT_TRUE (loadInto (reverbSlot, nativeEntry (REVERB_TYPE)));
    ASSERT_TRUE (loadInto (driveSlot, nativeEntry (OVERDRIVE_TYPE)));
    auto* reverb = reverbSlot.getEffect();
    auto* drive = driveSlot.getEffect();
    ASSERT_TRUE (reverb->getInternalPlugin() != nullptr && drive->getInternalPlugin() != nullptr);

    // A slot's parameter by the key its effect's scene stores it under, moved as a user would.
    const auto byKey = [] (PluginEffect& slot, const char* key) -> MidiParam&
    {
        auto& effect = *slot.getInternalPlugin();
        for (int i = 0; i < effect.getNumParams(); ++i)
            if (effect.getControlParameter (i)->getTreeId() == juce::Identifier (key))
                return *slot.getControlParameter (i);
        ADD_FAILURE() << key;
        return *slot.getControlParameter (0);
    };

    // The filter's frequency (Hz) and resonance, in their own units: only a long, resonant
    // sweep strictly between 2 and 10 kHz goes back to 5 kHz and 1.
    struct Case { float hz, q, hzAfter, qAfter; };
    for (const auto& c : { Case { 3000.0f, 6.0f, 5000.0f, 1.0f }, Case { 10000.0f, 6.0f, 10000.0f, 6.0f },
                           Case { 3000.0f, 5.0f, 3000.0f, 5.0f }, Case { 2000.0f, 9.0f, 2000.0f, 9.0f } })
    {
        byKey (*reverb, "FilterFreq").setParamValue (c.hz);
        byKey (*reverb, "FilterRes").setParamValue (c.q);
        byKey (*reverb, "Mix").setValueNotifyingHost (0.8f);
        byKey (*drive, "Fatten").setValueNotifyingHost (0.5f);

        juce::StringArray report;
        EXPECT_TRUE (synth.repairLoadedPreset (report));
        EXPECT_NEAR (byKey (*reverb, "FilterFreq").getParamValue(), c.hzAfter, 1.0f) << c.hz << " " << c.q;
        EXPECT_NEAR (byKey (*reverb, "FilterRes").getParamValue(), c.qAfter, 0.01f) << c.hz << " " << c.q;
        EXPECT_NEAR (byKey (*reverb, "Mix").getValue(), 0.4f, 0.01f);
        EXPECT_NEAR (byKey (*drive, "Fatten").getValue(), 0.1f, 0.01f);
    }
}

} // namespace presetMaintenanceTest
