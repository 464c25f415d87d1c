/*
 * Saves and restores the state a host keeps for a plug-in, and checks what survives. A processor
 * is written to a memory block or tree, the bytes go into a second processor, and its parameters
 * are compared once its load has ended. Loads finish on another thread, so tests wait for them
 * before the final comparison; some hold loadSaveLock or slow the load down to look at the moment
 * in between. Damaged, older and hand-built states take the same way in. Per-plugin settings
 * outlive a processor, which is why the fixture clears them.
 */
#include "FrameworkTestProcessors.h"

#include "framework/globals.h"
#include "library/LibraryManager.h"

#include <gtest/gtest.h>

#include <limits>

namespace hostStateTest
{
using namespace lumenara::test;

namespace
{
    /** Each test starts where no plug-in has stored settings yet. */
    struct HostState : ::testing::Test
    {
        // GoogleTest builds a new fixture object for each TEST_F, so this runs before every test
        // body.
        HostState() { forgetPerPluginSettings(); }
    };

    juce::MemoryBlock stateOf (InternalPlugin& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // Reads the binary form only. States that hold XML text need the processor's own reader.
    juce::ValueTree treeOf (const juce::MemoryBlock& b)
    {
        return juce::ValueTree::readFromData (b.getData(), b.getSize());
    }

    // Returns once the load is over, so callers can compare values straight away. The ASSERT
    // leaves only this helper when it fails: the calling test is marked as failed but goes on.
    void restore (InternalPlugin& p, const juce::MemoryBlock& b)
    {
        p.setStateInformation (b.getData(), (int) b.getSize());
        ASSERT_TRUE (waitUntilLoaded (p));
    }
}

TEST_F (HostState, LayoutOfTheHostForm)
{
    ScaleProcessor p;
    const auto tree = treeOf (stateOf (p));

    EXPECT_EQ (tree.getType().toString(), "Scaler");
    EXPECT_TRUE (tree.getChildWithName ("session").isValid());
    EXPECT_TRUE (tree.getChildWithName ("intPlugEnabled").isValid());
    EXPECT_TRUE (tree.getChildWithName ("Amount").isValid());
    EXPECT_TRUE (tree.getChildWithName ("SessionOnly").isValid());
    // A settings-only parameter belongs to the per-plugin settings, so a host state must not carry
    // it.
    EXPECT_FALSE (tree.getChildWithName ("SettingsOnly").isValid());
    EXPECT_TRUE (tree.getChildWithName ("inNode").getChildWithName ("Volume").isValid());
    EXPECT_TRUE (tree.getChildWithName ("outNode").isValid());
    EXPECT_EQ ((int) tree["numOfMods"], 1);
    EXPECT_EQ ((int) tree.getChildWithName ("mod0")["modType"], 0);

    // With false, SaveVar gives the preset form, which lacks both the session child and
    // session-only parameters. The round trip below depends on that difference.
    const auto preset = p.SaveVar (false);
    EXPECT_FALSE (preset.getChildWithName ("session").isValid());
    EXPECT_FALSE (preset.getChildWithName ("SessionOnly").isValid());

    // Saving twice without a change gives the same tree.
    EXPECT_TRUE (p.SaveVar (true).isEquivalentTo (p.SaveVar (true)));
}

TEST_F (HostState, RoundTripRestoresParametersStagesAndSceneKeys)
{
    ScaleProcessor a;
    a.getControlParameter (0)->setParamValue (7.0f);
    a.getControlParameter (1)->setParamValue (3.0f);
    a.inNode.volume.setParamValue (-12.0f);
    a.enabledParam.setParamValue (0.0f);
    a.sceneValue = 42;
    const auto saved = stateOf (a);

    ScaleProcessor b;
    restore (b, saved);
    EXPECT_EQ (b.getControlParameter (0)->getParamValue(), 7.0f);
    EXPECT_EQ (b.getControlParameter (1)->getParamValue(), 3.0f);   // session-only: a host state has "session"
    EXPECT_NEAR (b.inNode.volume.getParamValue(), -12.0f, 0.01f);
    EXPECT_EQ (b.enabledParam.getParamValue(), 0.0f);                // not a master: "Enabled" is restored
    EXPECT_EQ (b.sceneValue, 42);

    // A preset (no "session") leaves session-only parameters alone; a master keeps "Enabled".
    ScaleProcessor c;
    // Becoming a master starts a load of its own. It has to end before the preset goes in, or the
    // checks could see the wrong load's result.
    c.setAsMasterProcessor (true);
    ASSERT_TRUE (waitUntilLoaded (c));
    const auto preset = a.SaveVar (false);
    juce::MemoryOutputStream out;
    preset.writeToStream (out);
    c.setStateFromData (out.getData(), (int) out.getDataSize(), false);
    ASSERT_TRUE (waitUntilLoaded (c));
    EXPECT_EQ (c.getControlParameter (0)->getParamValue(), 7.0f);
    // The preset came from a processor with 3 here and "Enabled" at 0; c still has its own 0 and
    // 1, so neither was taken over.
    EXPECT_EQ (c.getControlParameter (1)->getParamValue(), 0.0f);
    EXPECT_EQ (c.enabledParam.getParamValue(), 1.0f);
}

TEST_F (HostState, ModulatorSlotCountsAreDefaultedAndBounded)
{
    // Each pair is the stored count and the slots expected: a missing count gives 4, 0 and 3 stand
    // as they are, 1000000 is cut to maxModSlots and -5 is raised to 0.
    const std::pair<juce::var, int> cases[] = { { juce::var(), 4 }, { 0, 0 }, { 3, 3 }, { 1000000, InternalPlugin::maxModSlots }, { -5, 0 } };

    for (auto& [count, expected] : cases)
    {
        ScaleProcessor p;
        juce::ValueTree state ("Scaler");
        state.appendChild (juce::ValueTree ("Amount").setProperty ("value", 1.0, nullptr), nullptr);
        // A void count leaves the property out altogether, which is how the default of 4 is
        // reached.
        if (! count.isVoid())
            state.setProperty ("numOfMods", count, nullptr);

        juce::MemoryOutputStream out;
        state.writeToStream (out);
        p.setStateInformation (out.getData(), (int) out.getDataSize());
        ASSERT_TRUE (waitUntilLoaded (p));
        EXPECT_EQ (p.getNumMods(), expected) << count.toString();
    }
}

TEST_F (HostState, DamagedStatesKeepTheCurrentState)
{
    ScaleProcessor a;
    a.getControlParameter (0)->setParamValue (6.0f);
    const auto good = stateOf (a);

    ScaleProcessor b;
    // The good state holds 6 and b holds 2, so a 2 at the end shows that none of the inputs below
    // was applied, even in part.
    b.getControlParameter (0)->setParamValue (2.0f);

    const juce::MemoryBlock truncated (good.getData(), good.getSize() * 2 / 3);
    b.setStateInformation (truncated.getData(), (int) truncated.getSize());
    const char garbage[] = "definitely not a state";
    b.setStateInformation (garbage, (int) sizeof (garbage));
    b.setStateInformation (nullptr, 0);

    // The older XML form, nested deeper than any state is: JUCE's parser would run out of stack;
    // deep behind character data that "<!-->" or "<?>" opens, as that parser reads them; and
    // text after a processing instruction, which it reads for ever.
    const auto elements = juce::String::repeatedString ("<a>", 50000);
    const juce::String xmlTexts[] = {
        "<Scaler>" + juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000) + "</Scaler>",
        "<Scaler><!--><![CDATA[--><a>" + elements + "]]></Scaler>",
        "<Scaler><?><![CDATA[?><a>" + elements + "]]></Scaler>",
        "<a><?x?>b</a>",
    };

    for (const auto& text : xmlTexts)
    {
        juce::MemoryOutputStream xmlState;
        xmlState.writeInt (0x21324356);   // as copyXmlToBinary writes it
        // The length counts the terminating zero, which is written along with the text.
        xmlState.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        xmlState.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
        b.setStateInformation (xmlState.getData(), (int) xmlState.getDataSize());
    }

    // Doubles that are not finite: a state from outside may hold any bits. The name of the
    // preset it was saved from is read as text, which JUCE makes of a double by way of an int.
    const struct { const char* child; const char* property; double value; } notFinite[] = {
        { "Amount", "value",         std::numeric_limits<double>::quiet_NaN() },
        { "Amount", "value",         std::numeric_limits<double>::infinity() },
        { nullptr,  "loaded_preset", std::numeric_limits<double>::quiet_NaN() },
    };

    for (const auto& n : notFinite)
    {
        // A fresh copy each time, so exactly one property is bad. In the loaded_preset case
        // "Amount" is still a valid 6, so the final 2 also shows that one bad property refuses the
        // whole state.
        auto tree = treeOf (good);
        (n.child != nullptr ? tree.getChildWithName (n.child) : tree).setProperty (n.property, n.value, nullptr);
        juce::MemoryOutputStream notANumber;
        tree.writeToStream (notANumber);
        b.setStateInformation (notANumber.getData(), (int) notANumber.getDataSize());
    }

    ASSERT_TRUE (waitUntilLoaded (b));
    // A refused state must not leave a load request behind either.
    EXPECT_FALSE (b.loadRequested);
    EXPECT_EQ (b.getControlParameter (0)->getParamValue(), 2.0f);
}

TEST_F (HostState, OlderXmlStatesAreStillRead)
{
    ScaleProcessor a;
    a.getControlParameter (0)->setParamValue (4.0f);
    // Older versions stored the same tree as XML.
    auto xml = a.SaveVar (true).createXml();
    ASSERT_NE (xml, nullptr);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);

    ScaleProcessor b;
    restore (b, block);
    EXPECT_EQ (b.getControlParameter (0)->getParamValue(), 4.0f);
    EXPECT_TRUE (b.stateTree.getChildWithName ("session").isValid());
}

TEST_F (HostState, AnOlderXmlStateTellsTheLibraryItsPresetAndAssetAndIsCheckedWhenFromAnotherVersion)
{
    // The older form carries the preset's metadata on its root, and its asset as a child.
    auto xmlState = [] (const juce::var& version)
    {
        ScaleProcessor source;
        auto tree = source.SaveVar (false);
        tree.setProperty ("name", "Warm Pad", nullptr).setProperty ("product_name", "Scaler", nullptr)
            .setProperty ("pack", "Night Pack", nullptr);
        if (! version.isVoid())
            tree.setProperty ("product_version", version, nullptr);
        tree.appendChild (juce::ValueTree ("asset").setProperty ("id", 4077, nullptr).setProperty ("title", "Pad Loop", nullptr), nullptr);

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
        return block;
    };

    struct Case { juce::var version; bool master; bool checked; };
    // Only a master asks, and only if the version is missing or differs: 8.5 and no version lead
    // to a request, "9.09" does not, and an effect given 8.5 stays silent.
    const Case cases[] = { { 8.5, true, true }, { juce::var(), true, true }, { "9.09", true, false }, { 8.5, false, false } };

    for (const auto& c : cases)
    {
        const auto what = c.version.toString() + (c.master ? " master" : " effect");
        ScaleProcessor p;
        if (c.master)
            p.setAsMasterProcessor (true);
        ASSERT_TRUE (waitUntilLoaded (p));
        // The request is matched by this name below, not by the restored "Warm Pad".
        p.metaTree.setProperty ("name", "Current Preset", nullptr);

        restore (p, xmlState (c.version));

        // The restored metadata must arrive in three places: the preset's entry, the asset child
        // of metaTree and the shared library.
        EXPECT_EQ (p.getMetaForPreset ("Warm Pad")["pack"].toString(), "Night Pack") << what;
        EXPECT_EQ ((int) p.metaTree.getChildWithName ("asset")["id"], 4077) << what;
        EXPECT_EQ (p.sharedData->getLibrary().getAsset (4077)["title"].toString(), "Pad Loop") << what;

        // Without a service the check is refused, and so recorded.
        const auto asked = p.apiAdaptor.getUnsentRequests().joinIntoString ("\n");
        EXPECT_EQ (asked.contains ("presets/get_preset/: Current Preset of Scaler"), c.checked) << what << ": " << asked;
    }
}

TEST_F (HostState, SavingDuringALoadSavesTheWholeAcceptedState)
{
    ScaleProcessor a;
    a.getControlParameter (0)->setParamValue (9.0f);
    a.sceneValue = 5;
    const auto wanted = stateOf (a);

    ScaleProcessor b;
    // Keeps the load running long enough for the save below to fall in the middle of it.
    b.sceneLoadDelayMs = 1500;
    b.setStateInformation (wanted.getData(), (int) wanted.getSize());
    EXPECT_TRUE (b.isLoading());

    // Neither value may come from a half-applied processor: the save has to give the accepted 9
    // and 5 although the scene is not loaded yet.
    const auto during = treeOf (stateOf (b));                 // while the load is still running
    EXPECT_EQ ((double) during.getChildWithName ("Amount")["value"], 9.0);
    EXPECT_EQ ((int) during["sceneValue"], 5);

    ASSERT_TRUE (waitUntilLoaded (b));
    EXPECT_EQ (b.scenesLoaded.load(), 1);                     // the load was not cut short
    EXPECT_EQ (b.getControlParameter (0)->getParamValue(), 9.0f);
}

TEST_F (HostState, AValueAHostSetsWhileAStateIsAppliedStandsAndIsSaved)
{
    ScaleProcessor a;
    a.getControlParameter (0)->setParamValue (9.0f);
    a.sceneValue = 5;
    const auto wanted = stateOf (a);

    ScaleProcessor b;
    auto& amount = *b.getControlParameter (0);
    {
        // The load/save thread waits for this lock: the host's move comes after the state
        // was accepted and before the rest of it is applied, as a host's early moves do.
        const juce::ScopedLock stalled (b.loadSaveLock);
        b.setStateInformation (wanted.getData(), (int) wanted.getSize());
        // The parameter already has its new value while the load thread is held up, so
        // setStateInformation itself sets it.
        EXPECT_FLOAT_EQ (amount.getParamValue(), 9.0f);
        // The host speaks in 0 to 1, so the 2 is converted to 0.2 first.
        amount.setValueNotifyingHost (amount.convertTo0to1 (2.0f));

        // Saving here cannot block on loadSaveLock, as this thread holds it and JUCE's lock is
        // re-entrant. The result mixes both sources: "Amount" is the host's 2, sceneValue the
        // accepted 5.
        const auto during = treeOf (stateOf (b));
        EXPECT_NEAR ((double) during.getChildWithName ("Amount")["value"], 2.0, 1.0e-5);
        EXPECT_EQ ((int) during["sceneValue"], 5);
    }

    ASSERT_TRUE (waitUntilLoaded (b));
    EXPECT_EQ (b.scenesLoaded.load(), 1);
    // When the load thread goes on, it must not put the state's 9 back over the host's 2.
    EXPECT_NEAR (amount.getParamValue(), 2.0f, 1.0e-5f);
    EXPECT_NEAR ((double) treeOf (stateOf (b)).getChildWithName ("Amount")["value"], 2.0, 1.0e-5);
}

TEST_F (HostState, SavingWhileOnlyTheSettingsLoadSavesTheWholeState)
{
    // A host may save a new instance before its per-plugin settings are in; what it restores
    // later must be this instance, not a state without parameters (which sets every default).
    ScaleProcessor master;
    master.getControlParameter (0)->setParamValue (4.0f);
    juce::MemoryBlock saved;
    {
        // Taken before the processor becomes a master, so the settings load cannot finish until
        // the save is done.
        const juce::ScopedLock stalled (master.loadSaveLock);
        master.setAsMasterProcessor (true);
        ASSERT_TRUE (master.isLoading());
        saved = stateOf (master);
    }

    EXPECT_EQ ((double) treeOf (saved).getChildWithName ("Amount")["value"], 4.0);
    ASSERT_TRUE (waitUntilLoaded (master));

    ScaleProcessor other;
    // Differs from the saved 4, so the comparison below proves that the restore wrote the
    // parameter.
    other.getControlParameter (0)->setParamValue (1.0f);
    restore (other, saved);
    EXPECT_FLOAT_EQ (other.getControlParameter (0)->getParamValue(), 4.0f);
}

TEST_F (HostState, ALoadedPresetNameNeverDeletesFiles)
{
    auto folder = SharedFolders::getUserFolder ("Presets").getChildFile ("Scaler");
    folder.createDirectory();
    // Two files match the name "Warm": one that is not valid XML and one in a subfolder. Loading a
    // state that names this preset must leave both on disk.
    auto broken = folder.getChildFile ("Warm.fx");
    broken.replaceWithText ("<not quite xml");
    auto older = folder.getChildFile ("Sub/Warm.fx");
    older.create();
    older.replaceWithText ("<Preset name=\"Warm\"/>");

    ScaleProcessor a;
    auto state = a.SaveVar (true);
    state.setProperty ("loaded_preset", "Warm", nullptr);
    juce::MemoryOutputStream out;
    state.writeToStream (out);

    ScaleProcessor b;
    b.setStateInformation (out.getData(), (int) out.getDataSize());
    ASSERT_TRUE (waitUntilLoaded (b));
    EXPECT_TRUE (broken.existsAsFile());
    EXPECT_TRUE (older.existsAsFile());

    // A preset name comes from the state, so it must not lead out of the preset folder.
    // "/etc/passwd" exists on Unix systems, where an unchecked path would be found.
    for (auto evil : { "../../escape", "/etc/passwd", "a/b" })
        EXPECT_FALSE (b.getPresetFile (evil).exists()) << evil;
}

TEST_F (HostState, MasterDoesNotWaitForeverWhenTheHostStopsCallingTheBlock)
{
    ScaleProcessor a;
    a.getControlParameter (0)->setParamValue (3.0f);
    const auto saved = stateOf (a);

    ScaleProcessor master;
    master.setAsMasterProcessor (true);
    master.prepareToPlay (44100.0, 512);
    ASSERT_TRUE (waitUntilLoaded (master));
    // The blocks make the master one that is playing, so its next load has reason to wait for a
    // block that never comes.
    runBlocks (master, 5, 512);                       // then the host stops calling, without suspending

    const auto start = juce::Time::getMillisecondCounter();
    master.setStateInformation (saved.getData(), (int) saved.getSize());
    // The wait allows twice the 1500 ms checked below, so a load that is merely slow fails on the
    // measured time. The unsigned difference stays right even if the millisecond counter wraps.
    ASSERT_TRUE (waitUntilLoaded (master, 3000));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1500u);
    EXPECT_EQ (master.getControlParameter (0)->getParamValue(), 3.0f);
}

} // namespace hostStateTest
