// Trees compared by what they hold: the order of children, as a save may change it, does not
// count; anything a reader would read differently does.

#include "framework/TreeContent.h"

#include <gtest/gtest.h>

#include <functional>

namespace treeContentTest
{
namespace
{
    /** A state as the processors write it: properties, children with children of their own,
        and two children of one type. */
    juce::ValueTree state()
    {
        juce::ValueTree root ("Synth", { { "numOfMods", 2 }, { "loaded_preset", "Plain" } });
        root.appendChild (juce::ValueTree ("Volume", { { "value", 0.5 }, { "mod_scalars", juce::Array<juce::var> { 0.0, 0.25 } } }), nullptr);
        root.appendChild (juce::ValueTree ("effectsChain", { { "numOfEffects", 1 } }, { juce::ValueTree ("effect0") }), nullptr);
        root.appendChild (juce::ValueTree ("FilterADSR", {}, { juce::ValueTree ("Attack", { { "value", 0.1 } }) }), nullptr);
        root.appendChild (juce::ValueTree ("Automator", { { "points", 1 } }), nullptr);
        root.appendChild (juce::ValueTree ("Automator", { { "points", 2 } }), nullptr);
        return root;
    }

    juce::ValueTree moved (juce::ValueTree tree, const juce::Identifier& type)
    {
        const auto child = tree.getChildWithName (type);
        tree.moveChild (tree.indexOf (child), tree.getNumChildren() - 1, nullptr);
        return tree;
    }
}

TEST (TreeContent, ChildrenInAnotherOrderHoldTheSameAndAnyOtherDifferenceCounts)
{
    const auto original = state();
    EXPECT_TRUE (TreeContent::same (original, state()));

    // As a save of the untouched state writes it: the effects chain last.
    EXPECT_TRUE (TreeContent::same (original, moved (state(), "effectsChain")));
    EXPECT_FALSE (moved (state(), "effectsChain").isEquivalentTo (original));

    // Two children of one type, swapped: still the same; one of them changed: not.
    auto swapped = state();
    swapped.moveChild (3, 4, nullptr);
    EXPECT_TRUE (TreeContent::same (original, swapped));

    struct Change { const char* what; std::function<void (juce::ValueTree&)> apply; };
    const Change changes[] {
        { "a value deep down",       [] (juce::ValueTree& t) { t.getChildWithName ("FilterADSR").getChild (0).setProperty ("value", 0.2, nullptr); } },
        { "an element of an array",  [] (juce::ValueTree& t) { t.getChildWithName ("Volume").setProperty ("mod_scalars", juce::Array<juce::var> { 0.0, 0.5 }, nullptr); } },
        { "a property more",         [] (juce::ValueTree& t) { t.setProperty ("poly", 1, nullptr); } },
        { "a property fewer",        [] (juce::ValueTree& t) { t.removeProperty ("loaded_preset", nullptr); } },
        { "a child more",            [] (juce::ValueTree& t) { t.appendChild (juce::ValueTree ("voiceTree"), nullptr); } },
        { "a repeated child's twin", [] (juce::ValueTree& t) { t.getChild (4).setProperty ("points", 1, nullptr); } },
        { "the root's type",         [] (juce::ValueTree& t) { juce::ValueTree other ("Other"); other.copyPropertiesAndChildrenFrom (t, nullptr); t = other; } },
    };

    for (const auto& change : changes)
    {
        auto changed = state();
        change.apply (changed);
        EXPECT_FALSE (TreeContent::same (original, changed)) << change.what;
        EXPECT_FALSE (TreeContent::same (changed, original)) << change.what;
    }
}

} // namespace treeContentTest
