/*
 * Tests a parameter array that grows when asked for an index it lacks, finds its parameters by
 * index, name and group, and can mirror another array by sharing its parameters. One test reads
 * the array from a second thread while it grows. The last puts such an array into a processor and
 * checks the menu that a component builds from its groups.
 */
#include "ui/style/ParamLinkableComponent.h"

#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace objectWithParamArrayTest
{
namespace
{
    // The using declaration gives addParam this struct's public access, so the tests can call it
    // from outside.
    struct Array : ObjectWithParamArray
    {
        using ObjectWithParamArray::addParam;
    };

    juce::StringArray names (const ObjectWithParamArray& a)
    {
        juce::StringArray n;
        for (int i = 0; i < a.getNumParams(); ++i)
            n.add (a.getControlParameter (i)->getName());
        return n;
    }
}

TEST (ObjectWithParamArray, GrowsOnDemandAndFindsByIndexNameAndGroup)
{
    Array a;
    EXPECT_EQ (a.getMidiParam (-1), nullptr);
    EXPECT_EQ (a.getNumParams(), 0);
    // Asking for index 2 of an empty array creates 0 and 1 as well, so no gaps arise.
    // getControlParameter, two lines down, only looks and returns null past the end.
    EXPECT_EQ (a.getMidiParam (2)->getName(), "Parameter2");
    EXPECT_EQ (names (a), juce::StringArray ({ "Parameter0", "Parameter1", "Parameter2" }));
    EXPECT_EQ (a.getControlParameter (3), nullptr);
    EXPECT_EQ (a.getControlParameterName (1), "gah");

    a.addParamGroup (0, 3, "Filter");
    a.addParamGroup (2, 5, "LFO");
    // Index 2 lies in both ranges, 0 to 3 and 2 to 5; the group added later wins.
    EXPECT_EQ (a.getParameterGroup (2), "LFO");
    EXPECT_EQ (a.getParameterGroup (0), "Filter");
    EXPECT_TRUE (a.getParameterGroup (9).isEmpty());

    auto* freq = a.addParam ("Freq", juce::NormalisableRange<float> (20.0f, 20000.0f));
    EXPECT_EQ (a.getParameterByName ("Freq"), freq);
    EXPECT_EQ (a.getParameterByName ("freq"), nullptr);
    a.setParameterByName ("Freq", 440.0);
    EXPECT_NEAR (freq->getParamValue(), 440.0f, 0.01f);
    // An unknown name has to be ignored without harm.
    a.setParameterByName ("Nothing", 1.0);
}

TEST (ObjectWithParamArray, LinkingMirrorsTheOtherArrayButItsEnabledSwitch)
{
    Array effect;
    // The switch comes first so that skipping it shifts the rest: effect index 1 lands in slot 0
    // and index 2 in slot 1.
    effect.addParam ("Enabled", juce::NormalisableRange<float> (0.0f, 1.0f));
    effect.addParam ("Mix", juce::NormalisableRange<float> (0.0f, 1.0f));
    effect.addParam ("Freq", juce::NormalisableRange<float> (20.0f, 20000.0f));

    // A longer list linked first: what it leaves behind must not stay linked to it.
    Array longer;
    for (auto* name : { "Mix", "Steps", "Rate", "Depth" })
        longer.addParam (name, juce::NormalisableRange<float> (0.0f, 1.0f));
    // Marks two entries of the longer list, to show below whether such traits stay behind after
    // relinking.
    longer.getControlParameter (1)->getParam()->setIntegerOnly (true);
    longer.getControlParameter (2)->customPrefix = "1/";

    Array slot;
    slot.linkToOtherParamArray (&longer);
    ASSERT_EQ (slot.getNumParams(), 4);
    EXPECT_EQ (slot.getControlParameter (2)->getParam(), longer.getControlParameter (2)->getParam());

    slot.linkToOtherParamArray (&effect);
    // Relinking to a shorter array does not shrink the slot; entries without a counterpart stay,
    // with empty names.
    ASSERT_EQ (slot.getNumParams(), 4);
    EXPECT_EQ (names (slot), juce::StringArray ({ "Mix", "Freq", "", "" }));
    EXPECT_EQ (slot.getControlParameter (0)->getParam(), effect.getControlParameter (1)->getParam());
    EXPECT_EQ (slot.getControlParameter (1)->getParam(), effect.getControlParameter (2)->getParam());

    // The one left behind by the skipped switch, as the one past the effect's end: a value of its
    // own, plain, with nothing of the control it mirrored before.
    for (int i : { 2, 3 })
    {
        auto* p = slot.getControlParameter (i);
        for (int j = 0; j < longer.getNumParams(); ++j)
            EXPECT_NE (p->getParam(), longer.getControlParameter (j)->getParam()) << i;
        EXPECT_FALSE (p->getParam()->isIntegerOnly()) << i;
        EXPECT_TRUE (p->customPrefix.isEmpty()) << i;
    }

    // Null unlinks: the parameters are no longer the effect's, but the number of entries stays.
    slot.linkToOtherParamArray (nullptr);
    EXPECT_NE (slot.getControlParameter (0)->getParam(), effect.getControlParameter (1)->getParam());
    EXPECT_EQ (slot.getNumParams(), 4);
}

TEST (ObjectWithParamArray, ReadersSeeAStableListWhileItGrows)
{
    Array a;
    a.addParam ("First", juce::NormalisableRange<float> (0.0f, 1.0f));
    auto* first = a.getControlParameter (0);

    std::atomic<bool> stop { false };
    std::atomic<int> bad { 0 };
    std::thread reader ([&]
    {
        while (! stop)
        {
            // The count is taken before the entries are read. The array only grows here, so each
            // index below that count must already give a parameter, even if more are added
            // meanwhile.
            const auto n = a.getNumParams();
            for (int i = 0; i < n; ++i)
                if (a.getControlParameter (i) == nullptr)
                    ++bad;
            // Growth must not move or replace an entry whose pointer someone already holds.
            if (a.getControlParameter (0) != first)
                ++bad;
        }
    });

    // Index 0 exists already, so each later call adds one entry and the total is 2000.
    for (int i = 0; i < 2000; ++i)
        a.getMidiParam (i);

    // The reader uses these locals by reference, so it has to be joined before they go out of
    // scope.
    stop = true;
    reader.join();
    EXPECT_EQ (bad.load(), 0);
    EXPECT_EQ (a.getNumParams(), 2000);
}

namespace
{
    /** A processor whose parameter array is registered with the host in order. */
    struct GroupedProcessor : lumenara::test::TestProcessor, ObjectWithParamArray
    {
        GroupedProcessor()
        {
            for (auto n : { "Alpha", "Beta", "Gamma", "Delta" })
            {
                // Both params and the processor hold this pointer as owner until the destructor
                // releases one claim. Adding to both in the same order keeps their indices equal.
                auto* p = new MidiParam (n, juce::NormalisableRange<float> (0.0f, 1.0f));
                params.add (std::unique_ptr<MidiParam> (p));
                addParameter (p);
            }
            addParamGroup (0, 1, "A");
            addParamGroup (2, 3, "B");
        }

        ~GroupedProcessor() override
        {
            // The host owns the registered parameters.
            releaseAllToHost();
        }

        // Has to run before the array base is destroyed, or params would delete parameters that
        // the processor deletes again.
        void releaseAllToHost()
        {
            for (int i = 0; i < params.size(); ++i)
                params.releaseOwnership (i);
        }
    };
}

TEST (ParamLinkableComponent, MenuOfAProcessorIsGroupedAndTicksTheLinkedParameter)
{
    GroupedProcessor proc;
    ParamLinkableComponent c;
    EXPECT_EQ (c.getParamMenu (nullptr).getNumItems(), 0);

    c.linkedParams = &proc;
    // Built from the parameter at index 2, which is how the menu knows to tick Gamma.
    MidiParam linked ("Linked", *proc.getControlParameter (2));

    juce::StringArray layout;
    const auto menu = c.getParamMenu (&linked);
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        layout.add (item.isSectionHeader ? "[" + item.text + "]"
                                         : item.text + ":" + juce::String (item.itemID) + (item.isTicked ? "*" : ""));
    }

    // An item's ID is 30000 plus its index in the array, so Gamma at 2 has 30002. Headers take no
    // index: Gamma keeps its own after "[B]".
    EXPECT_EQ (layout, juce::StringArray ({ "[A]", "Alpha:30000", "Beta:30001", "[B]", "Gamma:30002*", "Delta:30003" }));
}

} // namespace objectWithParamArrayTest
