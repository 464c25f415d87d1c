#include "ChainTestSupport.h"

#include <gtest/gtest.h>

namespace modulatorSlotsTest
{
using namespace lumenara::test;

namespace
{
    juce::String kinds (InternalPlugin& p)
    {
        juce::String s;
        for (int i = 0; i < p.getNumMods(); ++i)
            s << (int) p.getMod (i)->getType();
        return s;
    }

    /** Slots are built by kind; these tests only need the framework's own slot rules, so they
        retype plain modulators instead of building the kinds. */
    AutoMod::Ptr plain (AutoMod::MOD_TYPE kind)
    {
        AutoMod::Ptr m (new AutoMod());
        m->setType (kind);
        m->rebuild = false;
        return m;
    }

    void setSlots (InternalPlugin& p, std::initializer_list<AutoMod::MOD_TYPE> list)
    {
        p.mods.modify ([&] (auto& slots)
        {
            slots.clear();
            for (auto k : list)
                slots.push_back (plain (k));
        });
    }
}

TEST (ModulatorSlots, CountsRemovalAndAmountsFollowIndices)
{
    ScaleProcessor p;
    EXPECT_EQ (p.getNumMods(), 1);
    p.setNumMods (4);
    EXPECT_EQ (kinds (p), "0000");
    p.setNumMods (2);
    EXPECT_EQ (p.getNumMods(), 2);

    setSlots (p, { AutoMod::LFO, AutoMod::ADSR, AutoMod::META });
    auto* amount = p.getControlParameter (0)->getParam();
    amount->setModScalar (0, 0.5f);
    amount->setModScalar (1, 0.2f);
    amount->setModScalar (2, 0.1f);

    const auto b = p.getMod (1);
    p.removeMod (0);
    EXPECT_EQ (p.getNumMods(), 2);
    EXPECT_EQ (p.getMod (0), b);
    EXPECT_FLOAT_EQ (amount->getModScalar (0), 0.2f);
    EXPECT_FLOAT_EQ (amount->getModScalar (1), 0.1f);
    EXPECT_EQ (amount->getModScalar (2), 0.0f);

    // Removing the only slot leaves it, emptied.
    setSlots (p, { AutoMod::LFO });
    p.removeMod (0);
    EXPECT_EQ (p.getNumMods(), 1);
    EXPECT_EQ (p.getMod (0)->getType(), AutoMod::NONE);
    EXPECT_TRUE (p.getMod (0)->rebuild.load());

    p.clearMods();
    EXPECT_EQ (p.getNumMods(), 0);
    EXPECT_EQ (p.getMod (0), nullptr);
    EXPECT_EQ (p.addMod (AutoMod::NONE)->getType(), AutoMod::NONE);
    EXPECT_EQ (p.getNumMods(), 1);
    EXPECT_EQ (p.addMod ((AutoMod::MOD_TYPE) 42), nullptr);
}

TEST (ModulatorSlots, MidiModulatorsStayLastAndBuiltInSlotsKeepTheirKind)
{
    ScaleProcessor p;
    setSlots (p, { AutoMod::LFO, AutoMod::MIDI });
    p.addMod (AutoMod::NONE);
    EXPECT_EQ (kinds (p), "107");

    setSlots (p, { AutoMod::MIDI, AutoMod::LFO });
    p.setMod (1, AutoMod::NONE);
    EXPECT_EQ (kinds (p), "07");                // the MIDI modulator moved to the end

    setSlots (p, { AutoMod::NONE, AutoMod::LFO });
    p.getMod (1)->builtIn = true;
    p.setMod (1, AutoMod::NONE);
    EXPECT_EQ (kinds (p), "01");
    p.setMod (7, AutoMod::NONE);                 // outside the list: nothing
    EXPECT_EQ (kinds (p), "01");
}

TEST (ModulatorSlots, AStateFollowsItsSlotIndex)
{
    ScaleProcessor p;
    setSlots (p, { AutoMod::LFO, AutoMod::ADSR });
    const auto state = p.mods.getState (1);
    const auto old = p.getMod (1);
    EXPECT_EQ (old->getNumActiveStates(), 1);

    p.setMod (1, AutoMod::NONE);
    EXPECT_EQ (p.mods.getState (1), state);      // handed to the new modulator
    EXPECT_EQ (old->getNumActiveStates(), 0);
    EXPECT_EQ (p.getMod (1)->getNumActiveStates(), 1);
}

TEST (ModulatorSlots, GetOrCreateReusesOnlyWhatTheParameterOwns)
{
    ScaleProcessor p;
    auto* a = p.getControlParameter (0);
    auto* b = p.getControlParameter (1);

    // Kinds the framework cannot build here are represented by the empty kind's rules.
    auto first = p.getOrCreateModFor (AutoMod::NONE, a);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (a->getParam()->getModScalar (0), 1.0f);

    // Slot 0 is now driven by a: b gets a slot of its own.
    p.getMod (0)->setType (AutoMod::META);
    p.getMod (0)->rebuild = false;
    p.mods.modify ([] (auto& slots) { slots.push_back (plain (AutoMod::META)); });
    auto other = p.getOrCreateModFor (AutoMod::META, b);
    EXPECT_EQ (other, p.getMod (1));                 // free: reused, amounts left as they are
    EXPECT_EQ (b->getParam()->getModScalar (1), 0.0f);
    EXPECT_EQ (p.getOrCreateModFor (AutoMod::META, a), p.getMod (0));
    EXPECT_EQ (p.getOrCreateModFor (AutoMod::META, nullptr), p.getMod (0));
}

TEST (ModulatorSlots, ModulatorsAStateReplacesGoOnTheMessageThread)
{
    // Where it went: 0 not yet, 1 on the message thread, 2 elsewhere. Its parameters' timers
    // call back on the message thread, so it may only go there.
    struct Watched : AutoMod
    {
        explicit Watched (std::atomic<int>& w) : where (w) {}
        ~Watched() override { where = juce::MessageManager::existsAndIsCurrentThread() ? 1 : 2; }
        std::atomic<int>& where;
    };

    ScaleProcessor source;
    setSlots (source, { AutoMod::ADSR, AutoMod::LFO });
    const auto state = stateOf (source);

    std::atomic<int> where { 0 };
    ScaleProcessor p;
    p.mods.modify ([&] (auto& slots) { slots = { new Watched (where), plain (AutoMod::NONE) }; });

    restoreState (p, state);     // applied on the load/save thread
    ASSERT_EQ (kinds (p), juce::String ((int) AutoMod::ADSR) + juce::String ((int) AutoMod::LFO));
    EXPECT_TRUE (pumpUntil ([&] { return where != 0; }, 5000));
    EXPECT_EQ (where, 1);
}

} // namespace modulatorSlotsTest
