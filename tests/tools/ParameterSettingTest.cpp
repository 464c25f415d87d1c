// --param and --list-params against every processor the renderer hosts, in-process: what the
// listing prints is what the setting accepts.

#include "EffectHosting.h"
#include "ParameterSetting.h"

#include "framework/InternalPlugin.h"

#include <gtest/gtest.h>

#include <set>

// JUCE's plug-in entry point. It returns a raw pointer to a new processor, which the caller has to
// own; everyHostedProcessor() puts it straight into a unique_ptr.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace parameterSettingTest
{
using lumenara::render::ParameterAssignment;

namespace ParameterSettingTestDetail
{
    // The main processor comes first, then one fresh instance for each buildable type. The caller
    // owns them all, so changes made to one stay within the test that asked for them.
    std::vector<std::unique_ptr<juce::AudioProcessor>> everyHostedProcessor()
    {
        std::vector<std::unique_ptr<juce::AudioProcessor>> processors;
        // emplace_back, because unique_ptr's constructor from a raw pointer is explicit and
        // push_back would not compile here.
        processors.emplace_back (createPluginFilter());
        for (auto type : InternalPlugin::getBuildableTypes())
            processors.push_back (InternalPlugin::CreatePluginInstance (type));
        return processors;
    }

    // Goes through the renderer's own name lookup, then builds the type it found. The check is an
    // EXPECT because gtest's ASSERT macros return without a value and so only work in void
    // functions.
    std::unique_ptr<InternalPlugin> effectNamed (const juce::String& name)
    {
        lumenara::render::InternalEffectEntry entry;
        EXPECT_TRUE (lumenara::render::findInternalEffect (name, entry).wasOk()) << name;
        return InternalPlugin::CreatePluginInstance (entry.type);
    }

    // Keeps the text beside the parsed number, since range errors quote what was typed. The last
    // member stays empty.
    ParameterAssignment assignment (const juce::String& name, const juce::String& text)
    {
        double value = 0.0;
        EXPECT_TRUE (lumenara::render::parseNumber (text, value)) << text;
        return { name, value, text, {} };
    }
}

TEST (ParameterSetting, EveryListedIdentifierBoundAndValueIsAccepted)
{
    for (const auto& processor : ParameterSettingTestDetail::everyHostedProcessor())
    {
        // The reference form of dynamic_cast throws when a processor is not an InternalPlugin, so
        // such a processor fails the test instead of being skipped.
        auto& plugin = dynamic_cast<InternalPlugin&> (*processor);
        // Started anew for each processor: two processors may share an identifier, one processor
        // may not use it twice.
        std::set<juce::String> identifiers;

        for (int i = 0; i < plugin.getNumParams(); ++i)
        {
            // Listed afresh for each parameter: setting one may move another's range.
            const auto line = juce::StringArray::fromLines (lumenara::render::describeParameters (plugin))[i];
            // A line such as "3\tBits\tBits\t2 to 32\t\t16" gives six fields: number, identifier,
            // name, range, unit and current value. An empty unit still counts, because fromTokens
            // keeps empty tokens.
            const auto fields = juce::StringArray::fromTokens (line, "\t", {});
            ASSERT_EQ (fields.size(), 6) << plugin.getName() << ": " << line;

            const auto& id = fields[1];
            EXPECT_TRUE (identifiers.insert (id).second) << plugin.getName() << " lists the identifier " << id << " twice";

            // "2 to 32" splits into "2", "to" and "32", so the minimum is bounds[0] and the
            // maximum bounds[2].
            const auto bounds = juce::StringArray::fromTokens (fields[3], " ", {});
            ASSERT_EQ (bounds.size(), 3) << line;

            // The current value goes last, which puts the parameter back to what its line printed
            // before the next one is listed.
            for (const auto& text : { bounds[0], bounds[2], fields[5] })
            {
                const auto r = lumenara::render::applyParameters (plugin, { ParameterSettingTestDetail::assignment (id, text) });
                EXPECT_TRUE (r.wasOk()) << plugin.getName() << ": " << id << "=" << text << ": " << r.getErrorMessage();
            }
        }
    }
}

TEST (ParameterSetting, ANameSharedByTwoParametersAsksForAnIdentifier)
{
    const auto compressor = ParameterSettingTestDetail::effectNamed ("Compressor");

    // Each row sets either finds or says, and a null finds selects the refusal branch. says is
    // only the start of the message, so the last row can stop before the list of known names.
    const struct { const char* name; const char* finds; const char* says; } cases[] = {
        { "Auto", nullptr, "2 parameters of Compressor are named \"Auto\"; name one by its ID: \"AutoMakeup\" or \"AutoRelease\"" },
        { "AutoRelease", "AutoRelease", nullptr },
        { "Mid Side Mode", "MidSideMode", nullptr },   // a name no other parameter has
        { "Threshhold", nullptr, "unknown parameter \"Threshhold\" of Compressor; known: " },
    };

    for (const auto& c : cases)
    {
        // Reset for each row, so a pointer found for an earlier name cannot satisfy a later one.
        MidiParam* found = nullptr;
        const auto r = lumenara::render::findParameter (*compressor, c.name, found);

        if (c.finds != nullptr)
        {
            ASSERT_NE (found, nullptr) << c.name << ": " << r.getErrorMessage();
            EXPECT_EQ (found->getId().toString(), c.finds);
        }
        else
        {
            EXPECT_EQ (found, nullptr) << c.name;
            EXPECT_TRUE (r.getErrorMessage().startsWith (c.says)) << r.getErrorMessage();
        }
    }

    // Setting by identifier reaches the second of the two.
    ASSERT_TRUE (lumenara::render::applyParameters (*compressor, { ParameterSettingTestDetail::assignment ("AutoRelease", "1") }).wasOk());
    MidiParam* makeup = nullptr;
    ASSERT_TRUE (lumenara::render::findParameter (*compressor, "AutoMakeup", makeup).wasOk());
    // Still 0 after AutoRelease was set to 1, so the assignment did not land on the other
    // parameter named "Auto".
    EXPECT_EQ (makeup->getParamValue(), 0.0f);

    // A name unknown before loading is left for after it only when loads may bring names.
    std::vector<ParameterAssignment> later { ParameterSettingTestDetail::assignment ("(BitCrusher) Bits", "4") };
    EXPECT_TRUE (lumenara::render::resolveParameterNames (*compressor, later, true).wasOk());
    // The empty identifier marks the name as still unresolved, which is why the same list can be
    // tried again with false.
    EXPECT_TRUE (later[0].identifier.isEmpty());
    EXPECT_TRUE (lumenara::render::resolveParameterNames (*compressor, later, false).failed());
}

TEST (ParameterSetting, ValuesOutsideTheRangeNameItAsGiven)
{
    const auto crusher = ParameterSettingTestDetail::effectNamed ("BitCrusher");
    MidiParam* target = nullptr;
    ASSERT_TRUE (lumenara::render::findParameter (*crusher, "Mix", target).wasOk());
    // Read before any attempt, so each refusal is compared with the untouched value.
    const auto before = target->getParamValue();

    // Too large for a float, below the minimum, and one of two where the other is fine: none is set.
    for (auto* text : { "1e39", "-1e400", "-0.001" })
    {
        // The valid 50 comes first: a setter working through the list one by one would have
        // applied it before reaching the bad value.
        const auto r = lumenara::render::applyParameters (*crusher, { ParameterSettingTestDetail::assignment ("Mix", "50"),
                                                                      ParameterSettingTestDetail::assignment ("Mix", text) });
        EXPECT_TRUE (r.failed()) << text;
        // The text has to come back as typed. 1e39 exceeds the largest float, about 3.4e38, and
        // -1e400 exceeds even a double, so printing the stored number could not reproduce them.
        EXPECT_TRUE (r.getErrorMessage().endsWith (juce::String (", not ") + text)) << r.getErrorMessage();
        EXPECT_TRUE (r.getErrorMessage().contains ("takes values from 0 to 100")) << r.getErrorMessage();
        EXPECT_EQ (target->getParamValue(), before);
    }
}

TEST (ParameterSetting, NumbersPrintAsTheyReadBack)
{
    // The values include an exact power of two (0.015625), ones with no exact binary form (0.001),
    // one that needs eight digits (8000.1016) and one that default formatting would write with an
    // exponent (1.0e-7).
    for (float v : { 0.015625f, 0.001f, 8000.1016f, -100.0f, 20000.0f, 1.0e-7f, 0.70710677f, -0.0f })
    {
        double back = 0.0;
        const auto text = lumenara::render::exactNumber (v);
        ASSERT_TRUE (lumenara::render::parseNumber (text, back)) << text;
        // parseNumber gives a double, so the text needs enough digits to narrow back to the very
        // same float. The comparison treats -0 and 0 as equal.
        EXPECT_EQ ((float) back, v) << text;
        EXPECT_FALSE (text.containsAnyOf ("eE")) << text;
    }
}

} // namespace parameterSettingTest
