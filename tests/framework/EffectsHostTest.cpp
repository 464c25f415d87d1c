/*
 * Exercises an effects chain from loading a plug-in into a slot to hearing it, saving it and
 * restoring it. Most tests build a ChainMaster and reach its chain and slots through it; a few use
 * an EffectsHost alone. Loading by description finishes on the message thread, so the tests pump
 * messages until a slot reports its new state before they look at the effect inside. Audio checks
 * rely on the chain's dry signal being 0.5 and on an effect turned down to silence, so the output
 * level tells the share of wet and dry. The last parts cover MIDI maps, the referencer that
 * follows a chain, and a slot whose lock is held elsewhere.
 */
#include "ChainTestSupport.h"

#include "framework/EffectsReferencer.h"
#include "framework/NativeEffectLookup.h"
#include "framework/NativePlugins.h"
#include "support/TestFolders.h"

#include <regex>
#include <thread>

namespace effectsHostTest
{
using namespace lumenara::test;

namespace
{
    /** A plug-in that the list knows but that cannot be opened (its file is gone). The list
        belongs to the shared data, which a live processor must hold. */
    juce::PluginDescription brokenPlugin()
    {
        juce::PluginDescription d;
        d.name = d.descriptiveName = "Broken";
        d.pluginFormatName = "VST3";
        // The path lies in a folder that does not exist, so opening must fail, while the format,
        // name, path and id still make a complete identifier string for the list and for scenes.
        d.fileOrIdentifier = getTestRoot().getChildFile ("gone/Broken.vst3").getFullPathName();
        d.uniqueId = 0x5eed;
        d.category = "Fx";
        juce::SharedResourcePointer<MySharedData>()->knownPluginList.addType (d);
        return d;
    }

    juce::ValueTree sceneOf (ChainMaster& m)
    {
        juce::ValueTree scene ("scene");
        m.saveScene (scene);
        return scene;
    }

    juce::ValueTree slotScene (ChainMaster& m, int slot)
    {
        // A missing chain or slot gives an invalid tree rather than a crash, so callers that test
        // for the absence of a property also pass when the node itself is absent.
        return sceneOf (m).getChildWithName ("effectsChain").getChild (slot);
    }

    float runTo (ChainMaster& m, int blocks)
    {
        return runBlocks (m, blocks).getSample (0, 0);
    }
}

TEST (EffectsHost, SlotsParametersAndControlIds)
{
    EffectsHost standalone (nullptr);
    EXPECT_EQ (standalone.getNumEffects(), 1);
    EXPECT_TRUE (standalone.getName().startsWith ("Effect Host "));
    EXPECT_EQ (standalone.fxMix.getName(), "Master FX Mix");
    EXPECT_EQ (standalone.fxMix.getParamValue(), 100.0f);
    EXPECT_EQ (standalone.fxEnable.getParamValue(), 1.0f);
    // The switch snaps to its two ends: 0.7 reads back as 1 and 0.3 as 0.
    standalone.fxEnable.setValue (0.7f);
    EXPECT_EQ (standalone.fxEnable.getParamValue(), 1.0f);
    standalone.fxEnable.setValue (0.3f);
    EXPECT_EQ (standalone.fxEnable.getParamValue(), 0.0f);

    ChainMaster m;
    auto& chain = m.chain();
    EXPECT_EQ (chain.getNumEffects(), 4);
    EXPECT_EQ (chain.displayName, "Effects Host");

    // getPluginRef past the end adds the slots in between, each numbering its parameters.
    EXPECT_EQ (chain.getPluginRef (-1), nullptr);
    auto sixth = chain.getPluginRef (5);
    EXPECT_EQ (chain.getNumEffects(), 6);
    EXPECT_EQ (sixth.get(), &m.slot (5));
    for (int i = 0; i < PluginReferencer::numSlotParams; ++i)
    {
        // Slots count from 0 in code but from 1 in parameter ids, so slot 4 has "FX5.0" and so on.
        // These ids must also be right for slots added later, such as slot 5 here.
        EXPECT_EQ (m.slot (0).getControlParameter (i)->paramID, "FX1." + juce::String (i));
        EXPECT_EQ (m.slot (4).getControlParameter (i)->paramID, "FX5." + juce::String (i));
        EXPECT_EQ (m.slot (5).getControlParameter (i)->paramID, "FX6." + juce::String (i));
        EXPECT_EQ (m.slot (0).getControlParameter (i)->getName(), "");
    }

    // A control id is 2000 + 50 * slot + parameter. 2000 is therefore the first parameter of slot
    // 0, which is still empty and yields the placeholder name, and 2050 is the first parameter of
    // slot 1.
    EXPECT_EQ (chain.getControlParameterName (2000), "hmmm");
    ASSERT_TRUE (loadInto (m.slot (1), nativeEntry (GAIN_TYPE)));

    auto* gainParam = gainIn (m.slot (1))->getControlParameter (0);
    // The underlying parameters are compared, since the control objects returned for the slot and
    // for the effect need not be the same object.
    EXPECT_EQ (chain.getControlParameter (2050)->getParam(), gainParam->getParam());
    EXPECT_EQ (chain.getControlParameterName (2050), "Gain");
    EXPECT_EQ (chain.getControlParameter (2000 + 50 * 1 + 10), nullptr);   // past the effect's list
    EXPECT_EQ (chain.getControlParameter (1999), nullptr);
    EXPECT_EQ (chain.getLoadedPluginNameFor (1, m.slot (1).getControlParameter (0)), "Gain");
    // The parameter belongs to slot 1, so asking slot 0 about it gives an empty name instead of
    // slot 0's own.
    EXPECT_EQ (chain.getLoadedPluginNameFor (0, m.slot (1).getControlParameter (0)), "");

    // The menu: one submenu per slot with its parameters last to first under their control
    // ids, then the known plug-ins.
    juce::StringArray submenus;
    bool gainTicked = false;
    // The argument is the control id to tick. The iterator below descends into submenus, which is
    // how it reaches item 2050 inside the "Gain" submenu.
    const auto menu = chain.getEffectsAsMenu (2050);
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();
        if (item.subMenu != nullptr)
            submenus.add (item.text);
        else if (item.itemID == 2050)
            gainTicked = item.isTicked;
    }
    // Just the start of the list is compared: six slot submenus, with the loaded effect's name in
    // second place, then "Add Effect". What follows depends on the known plug-ins.
    EXPECT_TRUE (submenus.joinIntoString (",").startsWith ("Effect,Gain,Effect,Effect,Effect,Effect,Add Effect,")) << submenus.joinIntoString (",");
    EXPECT_TRUE (gainTicked);

    // The slot's first parameter now moves the effect's gain.
    m.slot (1).getControlParameter (0)->setParamValue (-6.0f);
    EXPECT_NEAR (gainParam->getParamValue(), -6.0f, 1e-4);

    EXPECT_EQ (chain.getEffectWithName ("Gain"), 1);
    EXPECT_EQ (chain.getIndexOfEffect (GAIN_TYPE), 1);
    EXPECT_EQ (chain.getEffect (1)->getIndex(), 1);
    // A swap must move the effect and also renumber both slots, or getIndex would disagree with
    // the position in the chain. The swap with 9 further down is out of range and has to leave the
    // order alone.
    chain.swapEffects (1, 3);
    EXPECT_EQ (chain.getEffectWithName ("Gain"), 3);
    EXPECT_EQ (chain.getEffect (1)->getName(), "Effect");
    EXPECT_EQ (chain.getEffect (3)->getIndex(), 3);
    chain.swapEffects (3, 9);
    EXPECT_EQ (chain.getEffectWithName ("Gain"), 3);
}

TEST (EffectsHost, LoadEffectFillsTheFirstEmptySlotAndGrowsWhenFull)
{
    ChainMaster m;
    auto& chain = m.chain();

    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (loadInto (m.slot (i), nativeEntry (GAIN_TYPE)));

    // All four slots are taken, so a fifth is added. The call returns and the count grows before
    // the effect exists; pumping messages then lets it be built.
    EXPECT_TRUE (chain.loadEffect (std::make_unique<juce::PluginDescription> (nativeEntry (LIMITER_TYPE))));
    EXPECT_EQ (chain.getNumEffects(), 5);
    ASSERT_TRUE (pumpUntil ([&] { return m.slot (4).isLoaded(); }));
    EXPECT_EQ (chain.getEffect (4)->getName(), "Limiter");

    chain.removeEffect (chain.getEffect (2));
    EXPECT_EQ (chain.getEffect (2)->enabledParam.getParamValue(), 0.0f);   // fading out at once
    ASSERT_TRUE (pumpUntil ([&] { return ! m.slot (2).isLoaded(); }));
    // A slot that has been emptied names its parameters "p." plus the index, unlike a slot that
    // never held anything, whose names are blank.
    EXPECT_EQ (m.slot (2).getControlParameter (3)->getName(), "p.3");

    // Slot 2 is free again, so the chain reuses it and the count stays at 5.
    EXPECT_TRUE (chain.loadEffect (std::make_unique<juce::PluginDescription> (nativeEntry (GAIN_TYPE))));
    EXPECT_TRUE (pumpUntil ([&] { return m.slot (2).isLoaded(); }));
    EXPECT_EQ (chain.getNumEffects(), 5);
    // The explicit type picks the overload that takes a description; a bare nullptr would fit the
    // one for a finished instance as well.
    EXPECT_FALSE (chain.loadEffect (std::unique_ptr<juce::PluginDescription>()));

    // A finished instance needs no building, so the new slot's name is checked without pumping
    // messages. Slots 0 to 4 are full, hence index 5.
    chain.loadEffect (std::unique_ptr<juce::AudioPluginInstance> (std::make_unique<Silencer>()));
    EXPECT_EQ (chain.getNumEffects(), 6);
    EXPECT_EQ (chain.getEffect (5)->getName(), "Silencer");
    EXPECT_EQ (m.slot (5).getChosenDescription().name, "Silencer");

    // A pick from the effects menu the views build from the known list.
    juce::PopupMenu menu;
    juce::KnownPluginList::addToMenu (menu, juce::SharedResourcePointer<MySharedData>()->getEffectsList(), PluginReferencer::getSortBy());
    int limiterId = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == "Limiter")
            limiterId = it.getItem().itemID;

    // With the second argument false, a slot that already holds an effect keeps it; with true, the
    // pick replaces it. The messages are pumped in between so that a load started by mistake would
    // have time to show.
    m.slot (5).loadPlugin (limiterId, false, false);
    pumpMessages (50);
    EXPECT_EQ (chain.getEffect (5)->getName(), "Silencer");
    m.slot (5).loadPlugin (limiterId, true, false);
    EXPECT_TRUE (pumpUntil ([&] { return chain.getEffect (5)->getName() == "Limiter"; }));
}

TEST (EffectsHost, AChainRestsOnSilenceOnlyWhileNoSlotHostsAPlugin)
{
    // An idle master plays its chain as silence only while no slot hosts anything: whatever
    // is loaded, replaced and taken out, the chain knows when the last one is gone.
    ChainMaster m;
    prepare (m);
    auto& chain = m.chain();
    runTo (m, 20);
    EXPECT_TRUE (chain.restsOnSilence());

    ASSERT_TRUE (loadInto (m.slot (0), nativeEntry (GAIN_TYPE)));
    EXPECT_FALSE (chain.restsOnSilence());
    // Replacing an effect must not count as a second hosted plug-in. After the Gain in slot 1
    // there are two, and the two removals below must bring the chain back to none, or it would not
    // rest again.
    ASSERT_TRUE (loadInto (m.slot (0), nativeEntry (LIMITER_TYPE)));   // replaced
    ASSERT_TRUE (loadInto (m.slot (1), nativeEntry (GAIN_TYPE)));

    chain.removeEffect (chain.getEffect (0));
    ASSERT_TRUE (pumpUntil ([&] { return ! m.slot (0).isLoaded(); }));
    EXPECT_FALSE (chain.restsOnSilence());

    chain.removeEffect (chain.getEffect (1));
    ASSERT_TRUE (pumpUntil ([&] { return ! m.slot (1).isLoaded(); }));
    // Blocks are run before the last check, as at the start of the test, so that the chain has
    // processed audio since its last effect went.
    runTo (m, 20);
    EXPECT_TRUE (chain.restsOnSilence());
    EXPECT_FALSE (chain.isLoading());
}

TEST (EffectsHost, MixAndEnableRampOverFiftyMilliseconds)
{
    ChainMaster m;
    prepare (m);
    ASSERT_TRUE (loadInto (m.slot (0), nativeEntry (GAIN_TYPE)));
    auto* gain = gainIn (m.slot (0));
    gain->getControlParameter (0)->setParamValue (-100.0f);   // the effect's output is silence

    // The master halves its input; the chain's dry signal is therefore 0.5.
    EXPECT_FLOAT_EQ (runTo (m, 20), 0.0f);

    m.chain().fxMix.setParamValue (50.0f);
    // A block is 441 samples, so the 2205-sample ramp takes five blocks and the first sample of
    // the sixth is the settled level. Half of the dry 0.5 plus half of a silent effect gives 0.25.
    EXPECT_FLOAT_EQ (runTo (m, 6), 0.25f);
    m.chain().fxMix.setParamValue (100.0f);
    EXPECT_FLOAT_EQ (runTo (m, 6), 0.0f);

    // FX Enable off: from wet to dry along a 2205-sample ramp, the effects still running.
    m.chain().fxEnable.setParamValue (0.0f);
    for (int block = 0; block < 5; ++block)
        EXPECT_NEAR (runTo (m, 1), 0.1f * (float) block, 1e-5) << block;
    // Each of the five blocks added a fifth of the dry level, 0.5 * 1 / 5 = 0.1, so the sixth
    // starts at the full 0.5.
    EXPECT_FLOAT_EQ (runTo (m, 1), 0.5f);

    // Once the wet share is 0 no effect runs any more.
    gain->getControlParameter (0)->setParamValue (0.0f);
    runTo (m, 2);
    // The parameter now asks for unity gain, but the effect still reports the 0 from its last run,
    // which shows that it was not processed. Once enabled again below it reports 1.
    EXPECT_EQ (gain->getLastGain(), 0.0);

    // Back on, the effects run from the first block while the mix ramps back.
    m.chain().fxEnable.setParamValue (1.0f);
    EXPECT_FLOAT_EQ (runTo (m, 1), 0.5f);
    EXPECT_EQ (gain->getLastGain(), 1.0);
}

TEST (EffectsHost, SceneLayoutAndRoundTripThroughTheMastersState)
{
    ChainMaster first;
    ASSERT_TRUE (loadInto (first.slot (0), nativeEntry (GAIN_TYPE)));
    ASSERT_TRUE (loadInto (first.slot (2), nativeEntry (LIMITER_TYPE)));
    gainIn (first.slot (0))->getControlParameter (0)->setParamValue (-6.0f);
    first.chain().getEffect (2)->getInternalPlugin()->getControlParameter (1)->setParamValue (-20.0f);

    juce::ValueTree scene ("scene");
    // An unrelated child and a double save show that saving replaces the chain's own node and
    // leaves others alone: two children remain, not three.
    scene.appendChild (juce::ValueTree ("other"), nullptr);
    first.saveScene (scene);
    first.saveScene (scene);
    ASSERT_EQ (scene.getNumChildren(), 2);
    auto chain = scene.getChild (1);
    EXPECT_EQ (chain.getType().toString(), "effectsChain");
    EXPECT_EQ ((int) chain["numOfEffects"], 4);
    ASSERT_EQ (chain.getNumChildren(), 4);
    EXPECT_EQ (chain.getChild (0).getType().toString(), "effect0");
    EXPECT_EQ (chain.getChild (0)["pluginName"].toString(), nativeEntry (GAIN_TYPE).createIdentifierString());
    EXPECT_TRUE (std::regex_match (chain.getChild (0)["state"].toString().toStdString(), std::regex ("[0-9a-f]{2}( [0-9a-f]{2})*")));
    EXPECT_EQ (chain.getChild (1).getNumProperties(), 0);   // an empty slot writes nothing
    EXPECT_EQ (chain.getChild (1).getNumChildren(), 0);

    ChainMaster second;
    ASSERT_TRUE (loadInto (second.slot (1), nativeEntry (GAIN_TYPE)));   // to be emptied by the state
    restoreState (second, stateOf (first));
    ASSERT_TRUE (pumpUntil ([&] { return second.slot (0).isLoaded() && second.slot (2).isLoaded() && ! second.slot (1).isLoaded(); }, 60000));

    auto* gain = gainIn (second.slot (0));
    ASSERT_NE (gain, nullptr);
    // The slot can report its effect before the saved settings have reached it, so the value is
    // waited for instead of read once. The limiter below is treated the same way.
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (gain->getControlParameter (0)->getParamValue() + 6.0f) < 1e-3f; }, 60000));
    auto* limiter = second.chain().getEffect (2)->getInternalPlugin();
    EXPECT_EQ (limiter->getName(), "Limiter");
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (limiter->getControlParameter (1)->getParamValue() + 20.0f) < 1e-3f; }, 60000));
    EXPECT_EQ (second.chain().getEffect (1)->enabledParam.getValue(), 0.0f);
}

TEST (EffectsHost, SceneSlotCountIsKeptWithinTwelve)
{
    EffectsHost chain (nullptr);
    // Asking for slot 12 creates slots 0 to 12, thirteen in all. The limit of twelve applies to
    // saving and loading scenes, not to this call, so the extra slot is left out of the scene
    // below.
    chain.getPluginRef (12);
    ASSERT_EQ (chain.getNumEffects(), 13);
    ASSERT_TRUE (loadInto (*chain.getPluginRef (0), nativeEntry (GAIN_TYPE)));

    juce::ValueTree scene ("scene");
    chain.saveEffectsChain (scene);
    auto saved = scene.getChildWithName ("effectsChain");
    EXPECT_EQ ((int) saved["numOfEffects"], 12);
    EXPECT_EQ (saved.getNumChildren(), 12);

    // The first entry, a void value, stands for a scene without the property. A missing, zero or
    // negative count gives one slot, and so does text without a number, which converts to 0;
    // counts above 12 are cut to 12.
    const struct { juce::var count; int slots; } cases[] = { { {}, 1 }, { 0, 1 }, { -3, 1 }, { 2, 2 }, { 12, 12 }, { 13, 12 }, { 400, 12 }, { "many", 1 } };
    for (auto& c : cases)
    {
        EffectsHost fresh (nullptr);
        // A value tree is a shared reference, so a plain assignment would let each case's edit
        // leak into the next. The deep copy keeps the original scene intact.
        auto copy = scene.createCopy();
        auto node = copy.getChildWithName ("effectsChain");
        if (c.count.isVoid())
            node.removeProperty ("numOfEffects", nullptr);
        else
            node.setProperty ("numOfEffects", c.count, nullptr);

        fresh.loadEffectsChain (copy);
        EXPECT_EQ (fresh.getNumEffects(), c.slots) << c.count.toString();
        EXPECT_TRUE (pumpUntil ([&] { return fresh.getEffect (0)->isLoaded(); })) << c.count.toString();
    }

    // Two slots into six: slots 2 to 5 are emptied and kept, each reading an empty child.
    EffectsHost six (nullptr);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE (loadInto (*six.getPluginRef (i), nativeEntry (GAIN_TYPE)));

    auto two = scene.createCopy();
    auto twoNode = two.getChildWithName ("effectsChain");
    twoNode.setProperty ("numOfEffects", 2, nullptr);
    // Removing index 2 shifts the later children down, so the same index is removed until two are
    // left: the Gain of slot 0 and the empty slot 1.
    while (twoNode.getNumChildren() > 2)
        twoNode.removeChild (2, nullptr);
    six.loadEffectsChain (two);
    ASSERT_TRUE (pumpUntil ([&] { for (int i = 2; i < 6; ++i) if (six.getEffect (i)->isLoaded()) return false; return true; }));
    EXPECT_EQ (six.getNumEffects(), 6);
    EXPECT_TRUE (six.getEffect (0)->isLoaded());
    EXPECT_FALSE (six.getEffect (1)->isLoaded());
    // Loading writes into the tree it is given: the missing children up to "effect5" are added to
    // the caller's scene.
    EXPECT_TRUE (twoNode.getChildWithName ("effect5").isValid());
}

TEST (EffectsHost, PluginsAreBuiltOnTheMessageThreadAfterASceneLoad)
{
    ChainMaster first;
    ASSERT_TRUE (loadInto (first.slot (0), nativeEntry (GAIN_TYPE)));
    const auto state = stateOf (first);

    ChainMaster second;
    pumpMessages (100);
    second.setStateInformation (state.getData(), (int) state.getSize());

    // The load thread only chooses the plug-in; nothing is built until messages are handled.
    for (int i = 0; i < 500 && second.isLoading(); ++i)
        juce::Thread::sleep (10);
    // The wait above sleeps, for at most 500 * 10 ms, and handles no messages. The load thread can
    // finish in that time, but anything posted to the message thread stays queued, so the slot
    // knows its choice and holds no effect yet.
    EXPECT_FALSE (second.isLoading());
    EXPECT_EQ (second.slot (0).getChosenDescription().uniqueId, GAIN_TYPE);
    EXPECT_FALSE (second.slot (0).isLoaded());

    EXPECT_TRUE (pumpUntil ([&] { return second.slot (0).isLoaded(); }));
}

TEST (EffectsHost, InternalEffectsNamedOutsideTheMenuComeBackFromAScene)
{
    // Presets and the offline renderer may put internal effects in a slot that the effects
    // menu does not offer, and older sessions name one as an older version listed it
    // ("Multi Band EQ" for "MultiBand EQ"); a session with one must keep it and its settings.
    ChainMaster first;
    const auto vocoder = NativePlugins::describe ("Vocoder", VOCODER_TYPE);
    // The precondition of this test: the known list cannot resolve the Vocoder, so restoring it
    // has to go through another lookup.
    ASSERT_EQ (juce::SharedResourcePointer<MySharedData>()->knownPluginList.getTypeForIdentifierString (vocoder.createIdentifierString()), nullptr);
    ASSERT_TRUE (loadInto (first.slot (0), vocoder));
    ASSERT_TRUE (loadInto (first.slot (1), NativePlugins::describe ("Multi Band EQ", MULTIBAND_EQ_TYPE)));
    auto* eq = first.chain().getEffect (1)->getInternalPlugin();
    const auto last = eq->getNumParams() - 1;
    eq->getControlParameter (last)->setValueNotifyingHost (0.8f);

    ChainMaster second;
    restoreState (second, stateOf (first));
    ASSERT_TRUE (pumpUntil ([&] { return second.slot (0).isLoaded() && second.slot (1).isLoaded(); }, 60000)) << second.slot (0).getLastLoadError();
    EXPECT_EQ (second.chain().getEffect (0)->getInternalPlugin()->getName(), "Vocoder");
    auto* restoredEq = second.chain().getEffect (1)->getInternalPlugin();
    // The restored value is compared with the live parameter and not with 0.8, so any rounding the
    // parameter does itself plays no part.
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (restoredEq->getControlParameter (last)->getValue()
                                                   - eq->getControlParameter (last)->getValue()) < 1.0e-4f; }, 60000))
        << eq->getControlParameter (last)->getName();

    // Only the type number and the name together name such an effect.
    for (const auto& [name, type] : { std::pair<juce::String, int> { "Vocoder", VOCODER_TYPE },
                                      { "Chance Gate", VOCODER_TYPE },
                                      { "Vocoder", 9 } })
        EXPECT_EQ (NativeEffectLookup::findUnlisted (NativePlugins::describe (name, type).createIdentifierString()) != nullptr,
                   name == "Vocoder" && type == VOCODER_TYPE) << name << " " << type;
    // A plug-in of another format that happens to be called "Vocoder" must not be taken for the
    // internal effect.
    EXPECT_EQ (NativeEffectLookup::findUnlisted ("VST3-Vocoder-1a2b-1f"), nullptr);
    // The names differ by a space while the type number is the same, so both mean one effect.
    // Different types do not match, and two empty identifiers do not count as equal.
    EXPECT_TRUE (NativeEffectLookup::nameTheSameEffect (NativePlugins::describe ("MultiBand EQ", 5).createIdentifierString(),
                                                        NativePlugins::describe ("Multi Band EQ", 5).createIdentifierString()));
    EXPECT_FALSE (NativeEffectLookup::nameTheSameEffect (NativePlugins::describe ("Gain", GAIN_TYPE).createIdentifierString(),
                                                         NativePlugins::describe ("Limiter", LIMITER_TYPE).createIdentifierString()));
    EXPECT_FALSE (NativeEffectLookup::nameTheSameEffect ({}, {}));
}

TEST (EffectsHost, FailedLoadsLeaveSlotsConsistent)
{
    ChainMaster m;
    const auto broken = brokenPlugin();
    ASSERT_TRUE (loadInto (m.slot (0), nativeEntry (GAIN_TYPE)));
    ASSERT_TRUE (loadInto (m.slot (1), nativeEntry (GAIN_TYPE)));
    gainIn (m.slot (0))->getControlParameter (0)->setParamValue (-6.0f);
    const auto gainState = slotScene (m, 0);

    // A user's choice that cannot be opened keeps the plug-in in place with its own state.
    auto* kept = gainIn (m.slot (0));
    m.slot (0).loadPlugin (broken, true);
    ASSERT_TRUE (pumpUntil ([&] { return m.slot (0).getLastLoadError().isNotEmpty(); }, 60000));
    EXPECT_TRUE (m.slot (0).getLastLoadError().contains ("Broken"));
    // The pointer is compared, not just the type, to show that the effect was never taken out and
    // rebuilt.
    EXPECT_EQ (gainIn (m.slot (0)), kept);
    EXPECT_EQ (m.slot (0).getChosenDescription().uniqueId, GAIN_TYPE);
    EXPECT_NEAR (kept->getControlParameter (0)->getParamValue(), -6.0f, 1e-4);

    auto afterChoice = slotScene (m, 0);
    EXPECT_EQ (afterChoice["pluginName"].toString(), nativeEntry (GAIN_TYPE).createIdentifierString());
    EXPECT_EQ (afterChoice["state"].toString(), gainState["state"].toString());

    // A scene whose plug-in cannot be opened, or is not installed at all, empties the slot
    // instead of leaving the previous effect (and pairing its name with the scene's state).
    auto scene = sceneOf (m);
    auto chain = scene.getChildWithName ("effectsChain");
    chain.getChild (0).setProperty ("pluginName", broken.createIdentifierString(), nullptr);
    // Slot 1 gets a real Gain state under the name of a plug-in that is not known, so a slot that
    // kept its old Gain would look plausible. The name has to be set after the copy, which
    // overwrites the properties.
    chain.getChild (1).copyPropertiesAndChildrenFrom (gainState, nullptr);
    chain.getChild (1).setProperty ("pluginName", "VST3-Nowhere To Be Found-12ab-34cd", nullptr);
    m.chain().loadEffectsChain (scene);

    ASSERT_TRUE (pumpUntil ([&] { return ! m.slot (0).isLoaded() && ! m.slot (1).isLoaded(); }, 60000));
    EXPECT_TRUE (m.slot (1).getLastLoadError().contains ("Nowhere To Be Found"));
    EXPECT_TRUE (m.slot (0).getLastLoadError().contains ("Broken"));

    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE (slotScene (m, i).hasProperty ("pluginName")) << i;

    // A native description without a type number changes nothing, the user's list included.
    ASSERT_TRUE (loadInto (m.slot (0), nativeEntry (GAIN_TYPE)));
    auto noType = nativeEntry (GAIN_TYPE);
    noType.uniqueId = 0;
    m.slot (0).loadPlugin (noType, true);
    pumpMessages (100);
    // Identifier 0 must do nothing at all: the broken entry is still in the known list and the
    // Gain is still in its slot.
    EXPECT_NE (juce::SharedResourcePointer<MySharedData>()->knownPluginList.getTypeForIdentifierString (broken.createIdentifierString()), nullptr);
    EXPECT_EQ (m.slot (0).getEffect()->getUID(), GAIN_TYPE);

    // A type number without a processor is reported, not silently ignored.
    auto unbuilt = nativeEntry (GAIN_TYPE);
    unbuilt.name = unbuilt.descriptiveName = unbuilt.fileOrIdentifier = "Unbuilt";
    unbuilt.uniqueId = 9;
    m.slot (0).loadPlugin (unbuilt, true);
    ASSERT_TRUE (pumpUntil ([&] { return m.slot (0).getLastLoadError().contains ("Unbuilt"); }));
    EXPECT_EQ (m.slot (0).getEffect()->getUID(), GAIN_TYPE);

    // The list is shared by all holders of the shared data, so the fake entry is taken out again.
    juce::SharedResourcePointer<MySharedData>()->knownPluginList.removeType (broken);
}

TEST (EffectsHost, SlotMapsComeBackWithTheirTriggers)
{
    juce::ValueTree settings ("settings");

    {
        // The inner scope destroys the first chain before the second one loads, so the mapping can
        // reach the second through the settings tree alone.
        EffectsHost chain (nullptr);
        chain.loadMap (settings);   // the learners now write into the settings tree
        chain.getPluginRef (0)->getControlParameter (2)->mapMidiCommand (MidiMessageParsed (juce::MidiMessage::controllerEvent (1, 20, 64), juce::String()));
        chain.fxMix.setInverted (true);
        chain.saveMap (settings);
    }

    EXPECT_EQ ((int) settings["numOfEffects"], 1);
    EXPECT_TRUE (settings.getChildWithName ("plugRef0").getChildWithName ("plugRefNode").getChildWithName ("plugEffectNode").isValid());

    EffectsHost chain (nullptr);
    chain.loadMap (settings);
    auto* p = chain.getPluginRef (0)->getControlParameter (2);
    ASSERT_TRUE (p->isMappedToMidi());
    EXPECT_TRUE (chain.fxMix.isInverted());

    juce::MidiBuffer midi, out;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 0);
    chain.processMidi (midi, out);
    // The controller and channel match the learned ones, and the full value 127 maps to 1.0, so
    // the restored trigger really drives the parameter.
    EXPECT_FLOAT_EQ (p->getValue(), 1.0f);
}

TEST (EffectsReferencer, FollowsItsChainAndForwardsChanges)
{
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    // Held by pointer so that the test can destroy this host while the referencer still points to
    // it.
    auto a = std::make_unique<EffectsHost> (nullptr);
    EffectsHost b (nullptr);
    a->displayName = "A";
    b.displayName = "B";

    EffectsReferencer::Ptr ref (new EffectsReferencer (a.get()));
    EXPECT_EQ (ref->getEffectHostName(), "A");
    EXPECT_EQ (EffectsReferencer().getEffectHostName(), "none");

    Counter heard, heardFromA;
    ref->addChangeListener (&heard);
    a->addChangeListener (&heardFromA);
    pumpMessages (50);
    // Change messages arrive asynchronously, so those from the setup are delivered first and the
    // counters then start from zero.
    heard.count = heardFromA.count = 0;

    ref->setEffectsHost (a.get());
    pumpMessages (50);
    EXPECT_EQ (heard.count, 0);

    ref->setEffectsHost (&b);
    pumpMessages (50);
    // Leaving a host notifies that host's own listeners once, and the referencer's listeners hear
    // of the switch once.
    EXPECT_EQ (heardFromA.count, 1);
    EXPECT_EQ (heard.count, 1);

    a->sendChangeMessage();
    b.sendChangeMessage();
    pumpMessages (50);
    // Both hosts broadcast, yet the count rises by one, from 1 to 2: the referencer now follows B.
    EXPECT_EQ (heard.count, 2);

    ref->locked = true;
    ref->setEffectsHost (a.get());
    EXPECT_EQ (ref->getEffectHostName(), "B");
    ref->locked = false;

    // Maps: nothing at all for a referencer named "...current..."; otherwise plugRef children.
    for (auto name : { "Current", "the CURRENT chain", "rack" })
    {
        ref->name = juce::String (name);
        juce::ValueTree tree ("settings");
        ref->saveMap (tree);
        // The match on "current" ignores case and position in the name. "rack" saves one child
        // because B has a single slot.
        EXPECT_EQ (tree.getNumChildren(), juce::String (name) == "rack" ? 1 : 0) << name;
    }

    ref->setEffectsHost (a.get());
    a->removeChangeListener (&heardFromA);
    a.reset();
    EXPECT_EQ (ref->getEffectHostName(), "none");
    // The counter is declared after the referencer and so is destroyed first; it must be removed
    // here or the referencer would keep a dangling listener.
    ref->removeChangeListener (&heard);
}

TEST (EffectsHost, AudioThreadPassesASlotWhoseEffectIsBusy)
{
    ChainMaster m;
    prepare (m);
    ASSERT_TRUE (loadInto (m.slot (0), nativeEntry (GAIN_TYPE)));
    gainIn (m.slot (0))->getControlParameter (0)->setParamValue (-100.0f);
    ASSERT_FLOAT_EQ (runTo (m, 20), 0.0f);

    juce::WaitableEvent held, release;
    bool releasedByTest = false;
    std::thread holder ([&]
    {
        // The lock is taken before the signal, so the block below is sure to meet a held lock. If
        // the audio code waited for it, the 10 s wait would run out and return false, and the test
        // would fail instead of hanging.
        const juce::ScopedLock sl (m.chain().getEffect (0)->getLock());
        held.signal();
        releasedByTest = release.wait (10000);
    });
    held.wait();

    const auto passed = runTo (m, 1);
    release.signal();
    holder.join();

    EXPECT_TRUE (releasedByTest) << "the block waited for the slot";
    // The effect is silent, so processing it would give 0; the dry 0.5 shows that the busy slot
    // was passed over.
    EXPECT_FLOAT_EQ (passed, 0.5f);
}

} // namespace effectsHostTest
