// The built LV2 plug-in as a host that fills its view of the parameters from patch:Get meets it
// (jalv, and Ardour when it opens the plug-in's controls): asked at any moment, in a block in
// which nothing else is reported, the plug-in tells every parameter's value, each in the form
// Ardour reads (a patch:Set of a URID property with an atom:Float value) and all of them in a
// notify port no larger than its description asks for: after it starts, after the host set
// values (even while the instance still loads what it starts with), in a session reopened from
// the state the host saved, and after the host applied the factory preset. And an instance the
// host ends right after it started ends cleanly.
//
// This program links lilv and GoogleTest alone (the core library carries JUCE's own copy of
// lilv), so it has a main of its own that moves the user's folders aside as every test
// program's does.

#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace
{
    using Values = std::map<std::string, float>;   // by label

    struct Lumenara : Lv2TestHost
    {
        Lumenara() : Lv2TestHost (LUMENARA_LV2_BUNDLE, LUMENARA_LV2_URI) {}

        /** Every parameter at the default the description gives (what the instrument starts
            with, and what its factory preset holds), with `changes` over them. */
        Values defaultsWith (const Values& changes = {}) const
        {
            Values values;
            for (const auto& p : getParameters())
                values[p.label] = p.defaultValue;
            for (const auto& [label, value] : changes)
                values[label] = value;
            return values;
        }

        std::map<LV2_URID, float> asSets (const Values& values) const
        {
            std::map<LV2_URID, float> sets;
            for (const auto& [label, value] : values)
                if (const auto* p = parameterLabelled (label))
                    sets[p->urid] = value;
            return sets;
        }
    };

    /** What the plug-in answers when asked in a block of its own, once it has told the host
        all it had to tell (a host opens its view at any moment, mostly long after). */
    Lv2TestHost::Reports askForValues (Lv2TestHost::Instance& instance)
    {
        EXPECT_TRUE (instance.runUntilQuiet()) << "the plug-in never stopped reporting";
        return instance.run (true);
    }

    bool holds (const Lumenara& host, const Lv2TestHost::Reports& reply, const Values& expected)
    {
        for (const auto& p : host.getParameters())
        {
            const auto found = reply.values.find (p.urid);
            const auto wanted = expected.at (p.label);
            if (found == reply.values.end() || std::abs (found->second - wanted) > 1.0e-3f * std::max (1.0f, std::abs (wanted)))
                return false;
        }
        return true;
    }

    /** The reply to patch:Get once it tells `expected` (a state's slower parts load beside the
        blocks and set their values when they are in), asked again in real time for at most
        30 seconds; the last reply when it never does. */
    Lv2TestHost::Reports askUntilItTells (const Lumenara& host, Lv2TestHost::Instance& instance, const Values& expected)
    {
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        auto reply = askForValues (instance);

        while (! holds (host, reply, expected) && std::chrono::steady_clock::now() < giveUpAt)
        {
            instance.runInRealTimeUntil ([] (int block, const Lv2TestHost::Reports&) { return block >= 10; });
            reply = askForValues (instance);
        }
        return reply;
    }

    void expectValues (const Lumenara& host, const Lv2TestHost::Reports& reply, const Values& expected, const char* when)
    {
        EXPECT_EQ (reply.unreadable, 0) << when << ": patch:Set messages Ardour cannot read";
        ASSERT_EQ (host.getParameters().size(), 49u);

        for (const auto& p : host.getParameters())
        {
            const auto found = reply.values.find (p.urid);
            if (found == reply.values.end())
            {
                ADD_FAILURE() << when << ": no value for \"" << p.label << "\" in the reply to patch:Get";
                continue;
            }

            const auto value = found->second;
            EXPECT_TRUE (value >= p.minimum && value <= p.maximum) << when << ": \"" << p.label << "\" = " << value;

            const auto wanted = expected.at (p.label);
            EXPECT_NEAR (value, wanted, 1.0e-3f * std::max (1.0f, std::abs (wanted))) << when << ": \"" << p.label << "\"";
        }
    }

    // Values a user sets in the host's controls: Ardour sends each as a patch:Set of the
    // plain value. ("Mod Wheel" follows "Filter Freq".)
    const Values hostMoves { { "Release", 1234.5f }, { "Sustain", 55.5f }, { "Attack", 12.0f },
                             { "Filter Freq", 432.1f }, { "Pan", -30.0f }, { "FX2 Macro 3", 0.25f } };
    const Values hostMovesSeen = [] { auto v = hostMoves; v["Mod Wheel"] = v["Filter Freq"]; return v; }();
}

TEST (Lv2PatchReplies, ANewInstanceTellsTheValuesItStartsWith)
{
    Lumenara host;
    ASSERT_TRUE (host.foundPlugin());
    Lv2TestHost::Instance plugin (host);
    ASSERT_TRUE (plugin.valid());

    expectValues (host, askForValues (plugin), host.defaultsWith(), "a new instance");

    // Asked again, it answers again.
    expectValues (host, askForValues (plugin), host.defaultsWith(), "asked again");
}

TEST (Lv2PatchReplies, ValuesTheHostSetStandInTheReplyAndInTheReopenedSession)
{
    Lumenara host;
    ASSERT_TRUE (host.foundPlugin());
    Lv2TestHost::States saved (nullptr, lilv_state_free);
    {
        Lv2TestHost::Instance plugin (host);
        ASSERT_TRUE (plugin.valid());
        ASSERT_TRUE (plugin.runUntilQuiet());

        plugin.run (false, host.asSets (hostMoves));
        expectValues (host, askForValues (plugin), host.defaultsWith (hostMovesSeen), "after the host set values");

        saved = plugin.saveState();
        ASSERT_NE (saved, nullptr);
    }

    // The session reopened: a new instance, the saved state restored into it, as Ardour does.
    Lv2TestHost::Instance reopened (host);
    ASSERT_TRUE (reopened.valid());
    reopened.run();
    reopened.restoreState (*saved);
    expectValues (host, askForValues (reopened), host.defaultsWith (hostMovesSeen), "in the reopened session");
}

TEST (Lv2PatchReplies, TheFactoryPresetsValuesStandInTheReply)
{
    Lumenara host;
    ASSERT_TRUE (host.foundPlugin());
    const auto preset = host.presetLabelled ("Clean Grand");
    ASSERT_FALSE (preset.empty());

    Lv2TestHost::Instance plugin (host);
    ASSERT_TRUE (plugin.valid());
    ASSERT_TRUE (plugin.runUntilQuiet());
    plugin.run (false, host.asSets (hostMoves));
    ASSERT_TRUE (plugin.runUntilQuiet());

    // The factory preset is the state of a new instance; it is read beside the blocks.
    ASSERT_TRUE (plugin.loadPreset (preset));
    expectValues (host, askUntilItTells (host, plugin, host.defaultsWith()), host.defaultsWith(), "after \"Clean Grand\"");
}

TEST (Lv2PatchReplies, ValuesTheHostSetsWhileTheInstanceStartsStand)
{
    Lumenara host;
    ASSERT_TRUE (host.foundPlugin());
    Lv2TestHost::Instance plugin (host);
    ASSERT_TRUE (plugin.valid());

    // The first block sends the instance for its default preset and instrument; the host's
    // values arrive while those are read. It plays on until the instrument sounds, by when
    // that is in: the host's values hold then (a load puts them back once it has set its own).
    plugin.run();
    plugin.run (false, host.asSets (hostMoves));

    const auto sounds = plugin.runInRealTimeUntil ([] (int, const Lv2TestHost::Reports& r) { return r.peak > 0.01f; },
                                                   60000, [] (int block) -> std::vector<Lv2TestHost::MidiMessage>
    {
        if (block % 40 == 0)  return { { 0x90, 60, 100 } };
        if (block % 40 == 30) return { { 0x80, 60, 0 } };
        return {};
    });
    EXPECT_TRUE (sounds) << "the instrument never sounded";

    const auto wanted = host.defaultsWith (hostMovesSeen);
    expectValues (host, askUntilItTells (host, plugin, wanted), wanted, "once the instance has started");
}

TEST (Lv2PatchReplies, AnInstanceEndedRightAfterItStartedEndsCleanly)
{
    // A host may remove an instance at once (a user's undo, a script): what the instance
    // began on its message thread in its first blocks (its default preset and instrument) is
    // under way then. Each round takes the process through that; a fault ends it.
    Lumenara host;
    ASSERT_TRUE (host.foundPlugin());

    for (int round = 0; round < 25; ++round)
    {
        Lv2TestHost::Instance plugin (host);
        ASSERT_TRUE (plugin.valid());
        plugin.run();
        plugin.run();
    }
}

int main (int argc, char** argv)
{
    // The plug-in reads and writes the user's folders: they go into a folder of this run's own.
    auto root = std::filesystem::temp_directory_path() / "lumenara-tests";
    std::filesystem::create_directories (root);
    std::string pattern = (root / "lv2-host-XXXXXX").string();
    if (::mkdtemp (pattern.data()) == nullptr)
        return 2;
    root = pattern;

    for (const auto& [name, sub] : { std::pair { "HOME", "home" }, { "XDG_DATA_HOME", "home/.local/share" }, { "XDG_CONFIG_HOME", "home/.config" },
                                     { "LUMENARA_USER_ROOT", "user-root" }, { "LUMENARA_MACHINE_ROOT", "machine-root" }, { "LUMENARA_DESKTOP", "desktop" } })
    {
        std::filesystem::create_directories (root / sub);
        ::setenv (name, (root / sub).c_str(), 1);
    }
    ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");   // as shipped: the instrument and the factory preset it carries
    ::setenv ("LUMENARA_SERVICE_URL", "", 0);

    ::testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();

    if (std::getenv ("LUMENARA_KEEP_TEST_ROOT") == nullptr)
        std::filesystem::remove_all (root);
    return result;
}
