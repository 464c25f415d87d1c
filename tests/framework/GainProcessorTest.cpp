#include "FrameworkTestProcessors.h"

#include "framework/GainProcessor.h"
#include "framework/views/GainUI.h"

#include <gtest/gtest.h>

namespace gainProcessorTest
{
using namespace lumenara::test;

namespace
{
    /** Runs the gain effect's own processing directly on one control block, as the block
        callback does. */
    juce::AudioBuffer<float> process (GainProcessor& g, float value = 1.0f, int n = ControlGrid::frames)
    {
        auto b = constantBuffer (2, n, value);
        juce::MidiBuffer midi;
        g.processBlock_internal (b, midi);
        return b;
    }
}

TEST (GainProcessor, RampsToTheGainInDecibels)
{
    GainProcessor g;
    g.initParams();
    auto* gain = g.getControlParameter (0);
    EXPECT_EQ (gain->getName(), "Gain");
    EXPECT_EQ (gain->getUnits(), "dB");
    EXPECT_EQ (gain->getParamValue(), 0.0f);
    EXPECT_NEAR (gain->getDefaultProportion(), 0.8064516f, 1e-6);
    EXPECT_NEAR (gain->from0to1 (gain->getDefaultValue()), 0.0f, 1e-3);   // what a host resets to
    EXPECT_NEAR (gain->from0to1 (0.5f), 0.0f, 1e-3);
    EXPECT_EQ (g.getParameters().size(), 1);

    auto first = process (g);                    // fades in from silence across the control block
    EXPECT_EQ (first.getSample (0, 0), 0.0f);
    EXPECT_NEAR (first.getSample (1, 31), 31.0f / 32.0f, 1e-6);
    EXPECT_NEAR (process (g).getSample (0, 16), 1.0f, 1e-6);

    const struct { float db; double gain; } cases[] = { { 24.0f, std::pow (10.0, 1.2) }, { -100.0f, 0.0 }, { -99.9f, 1.0115e-5 }, { 6.0f, 1.99526 } };
    for (auto& c : cases)
    {
        gain->setParamValue (c.db);
        const auto start = g.getLastGain();
        auto ramp = process (g);
        EXPECT_NEAR (ramp.getSample (0, 0), start, 1e-5) << c.db;
        EXPECT_NEAR (ramp.getSample (0, 16), start + 0.5 * (c.gain - start), 1e-3 * std::max (1.0, c.gain)) << c.db;
        EXPECT_NEAR (process (g).getSample (1, 10), c.gain, 1e-4 * std::max (1.0, c.gain)) << c.db;
    }

    // A cleared buffer stays as it is, and the gain is still taken.
    gain->setParamValue (0.0f);
    juce::AudioBuffer<float> silent (2, 64);
    silent.clear();
    juce::MidiBuffer midi;
    g.processBlock_internal (silent, midi);
    EXPECT_EQ (g.getLastGain(), 1.0);
}

TEST (GainProcessor, ViewHasOneCentredKnob)
{
    GainProcessor before;                        // parameters not registered yet: no knob
    std::unique_ptr<juce::Component> empty (before.createNativeUI());
    empty->setSize (150, 150);                   // laying out without a knob must be safe
    EXPECT_EQ (empty->getNumChildComponents(), 0);

    GainProcessor g;
    g.initParams();
    std::unique_ptr<juce::Component> view (g.createNativeUI());
    EXPECT_EQ (view->getWidth(), 150);
    ASSERT_EQ (view->getNumChildComponents(), 1);
    view->resized();
    EXPECT_EQ (view->getChildComponent (0)->getBounds(), juce::Rectangle<int> (45, 45, 60, 60));
}

} // namespace gainProcessorTest
