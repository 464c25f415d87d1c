// The grid of knobs on an effects chain's parameters, found through the rack control it sits in.

#include "ui/editor/KnobContainer.h"

#include "ui/editor/DynamicControl.h"

#include "framework/ChainTestSupport.h"
#include "EditorTestSupport.h"

namespace knobContainerTest
{
using namespace lumenara::test;

TEST (KnobContainer, FillsItsAreaWithKnobsOnTheChainsParameters)
{
    defaultStyle();
    ChainMaster master;
    EffectsHost chain (&master);
    DynamicControl control ("Knob rack", &chain);
    KnobContainer knobs;
    EXPECT_EQ (knobs.getName(), "Knobs");
    EXPECT_EQ (knobs.getComponentID(), "Control2");
    EXPECT_EQ (knobs.getTooltip(), "Dynamic Knobs \nRight click to change what is being controlled");

    control.addAndMakeVisible (knobs);
    const auto before = chain.getNumParams();

    struct Case { int w, h, shown; };
    const Case cases[] { { 160, 110, 6 },    // 3 columns of 2 rows
                         { 51, 300, 0 },     // narrower than one pitch: no knob
                         { 300, 60, 5 },     // shrinking hides knobs, growing shows them again
                         { 110, 120, 4 } };

    for (const auto& c : cases)
    {
        knobs.setSize (c.w, c.h);
        int visible = 0;
        for (int j = 0; j < knobs.getNumKnobs(); ++j)
            visible += knobs.getKnob (j)->isVisible() ? 1 : 0;
        EXPECT_EQ (visible, c.shown) << c.w << " x " << c.h;
    }

    ASSERT_EQ (knobs.getNumKnobs(), 6);
    EXPECT_EQ (knobs.getKnob (3)->getBounds(), juce::Rectangle<int> (52, 52, 50, 50));
    EXPECT_EQ (knobs.getReferencer(), control.getReferencer());
    EXPECT_GE (chain.getNumParams(), juce::jmax (before, 6));
    for (int j = 0; j < 6; ++j)
    {
        EXPECT_EQ (knobs.getKnob (j)->getMidiParam(), chain.getMidiParam (j)) << j;
        EXPECT_EQ (knobs.getKnob (j)->linkedParams, &chain) << j;
    }

    // Moved to another chain, the knobs' menus offer that chain's parameters.
    EffectsHost other (&master);
    control.getReferencer()->setEffectsHost (&other);
    EXPECT_TRUE (pumpUntil ([&] { return knobs.getKnob (0)->linkedParams == &other; }));
    EXPECT_EQ (knobs.getKnob (5)->linkedParams, &other);

    // The knobs are painted: a snapshot of the grid is not empty where a knob stands.
    const auto image = knobs.createComponentSnapshot ({ 0, 0, 50, 50 }, true);
    EXPECT_GT (paintedPixels (image), 0);
}

TEST (KnobContainer, OutsideARackControlItShowsNothing)
{
    defaultStyle();
    juce::Component plain;
    KnobContainer knobs;
    plain.addAndMakeVisible (knobs);
    knobs.setSize (300, 300);
    EXPECT_EQ (knobs.getNumKnobs(), 0);
    EXPECT_EQ (knobs.getReferencer(), nullptr);
}

} // namespace knobContainerTest
