// The one pass a block makes over a processor's parameters: each value starts its block once,
// before any parameter holding it is worked on, and the displays keep the total the last block
// ended with.

#include "framework/ParameterBlockPass.h"

#include <gtest/gtest.h>

namespace parameterBlockPassTest
{

TEST (ParameterBlockPass, EachValueStartsItsBlockOnceBeforeAnyOfItsParametersIsWorkedOn)
{
    MidiParam first ("First", { 0.0f, 1.0f }), alone ("Alone", { 0.0f, 1.0f });
    MidiParam copy ("Copy", first);   // shares first's value
    ASSERT_EQ (copy.getParam(), first.getParam());

    // The copy comes before the parameter it copies, and one parameter holds a value alone.
    const std::vector<MidiParam*> params { &copy, &alone, nullptr, &first };
    for (auto* p : params)
        if (p != nullptr)
            p->setModulationOn (true);

    // What the last block ended with.
    first.getParam()->addToModTotal (0.25f);
    alone.getParam()->addToModTotal (0.5f);
    first.getParam()->getModBuffer()[3] = 1.0f;

    struct Case { bool startBlocks; float sharedVisual, aloneVisual, sharedTotal, aloneTotal, sharedFrame; };
    for (const auto& c : { Case { true, 0.25f, 0.5f, 0.2f, 0.1f, 0.0f },
                           Case { false, 0.25f, 0.5f, 0.4f, 0.2f, 0.0f } })   // a pass that starts nothing only works
    {
        int visits = 0;
        ParameterBlockPass::run ((int) params.size(), [&] (int i) { return params[(size_t) i]; }, c.startBlocks, 64, [&] (MidiParam& p)
        {
            // Every parameter meets its value started, whichever copy comes first.
            EXPECT_EQ (p.getParam()->readModBuffer()[3], c.sharedFrame) << p.getName (20);
            p.setModValue (0.1f);
            ++visits;
        });

        EXPECT_EQ (visits, 3);
        EXPECT_FLOAT_EQ (first.getVisualModValue(), c.sharedVisual) << c.startBlocks;
        EXPECT_FLOAT_EQ (alone.getVisualModValue(), c.aloneVisual) << c.startBlocks;

        // Both copies' modulation stands: neither started the value over the other's.
        EXPECT_FLOAT_EQ (first.getModValue(), c.sharedTotal) << c.startBlocks;
        EXPECT_FLOAT_EQ (alone.getModValue(), c.aloneTotal) << c.startBlocks;
    }
}

TEST (ParameterBlockPass, TheBlockConversionFollowsTheValueAndTheRange)
{
    MidiParam p ("Cutoff", { 20.0f, 20000.0f });
    p.setSkewFactor (0.3);

    struct Step { float normalised; float lo, hi; };
    for (const auto& s : { Step { 0.5f, 20.0f, 20000.0f }, Step { 0.5f, 20.0f, 20000.0f },   // again: the same answer
                           Step { 0.25f, 20.0f, 20000.0f }, Step { 0.25f, 100.0f, 1000.0f },  // the range moved under it
                           Step { 0.25f, 100.0f, 1000.0f } })
    {
        p.setMaxRange (s.lo, s.hi);
        EXPECT_EQ (p.blockFrom0to1 (s.normalised), p.from0to1 (s.normalised)) << s.normalised << " in " << s.lo << ".." << s.hi;
    }

    p.setSkewFactor (1.0);
    EXPECT_EQ (p.blockFrom0to1 (0.25f), p.from0to1 (0.25f)) << "a new skew";
}

} // namespace parameterBlockPassTest
