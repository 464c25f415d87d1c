#include "ui/style/VQ_Slider.h"

#include "support/MessagePump.h"
#include "WidgetTestSupport.h"

namespace nameAndValueLabelTest
{
using namespace lumenara::test;

namespace
{
    juce::String formatted (juce::NormalisableRange<float> range, float plain, const juce::String& units,
                            const juce::String& prefix = {})
    {
        MidiParam p ("P", range);
        p.setUnits (units);
        p.customPrefix = prefix;
        p.setParamValue (plain);
        return formatParameterValue (p, p.getNormalisableRange().convertTo0to1 (p.getParamValue()));
    }

    /** An "Attack" knob at 40 ms, too small to draw its knob: its label covers it. */
    struct SmallKnob
    {
        SmallKnob()
        {
            defaultStyle();
            p.setUnits ("ms");
            p.setParamValue (40.0f);
            slider.setSize (20, 20);
        }

        MidiParam p { "Attack", { 0.0f, 100.0f } };
        VQ_Slider slider { &p };
    };
}

TEST (NameAndValueLabel, FormatsValuesByUnitsAndPrefix)
{
    struct Case { float lo, hi, plain; const char* units; const char* prefix; const char* expected; };
    const Case cases[] = {
        { 0.0f, 20000.0f, 2500.0f, "Hz", "", "2.5 kHz" },
        { 0.0f, 20000.0f, 440.0f, "Hz", "", "440 Hz" },
        { 0.0f, 5000.0f, 1500.0f, "ms", "", "1.5 s" },
        { 0.0f, 5000.0f, 1234.5f, "ms", "", "1.2 s" },
        { -12.0f, 12.0f, 1.5f, "dB", "", "1.5 dB" },
        { -12.0f, 12.0f, -0.5f, "dB", "", "-0.50 dB" },
        { -12.0f, 12.0f, 10.04f, "dB", "", "10 dB" },
        { 0.0f, 100.0f, 55.7f, "%", "", "55 %" },
        { 0.0f, 1.0f, 0.25f, "", "1/", "1/4 " },
        { 0.0f, 1.0f, 1.0f / 12.0f, "", "1/", "1/8 trip" },
        { 0.0f, 1.0f, 3.0f / 8.0f, "", "1/", "1/4 dot" },
        { 0.0f, 4.0f, 1.0f, "x", "1/", "1 x" },
        { 0.0f, 4.0f, 0.0f, "x", "1/", "0 x" },
        { 0.0f, 1.0f, 0.75f, "", ":1", "4.0:1 " },
        { 0.0f, 127.0f, 64.0f, "semis", "", "E4" },
        { -24.0f, 24.0f, 7.0f, "semis", "", "7 semis" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatted ({ c.lo, c.hi }, c.plain, c.units, c.prefix), juce::String (c.expected))
            << c.plain << " " << c.units << " " << c.prefix;
}

TEST (NameAndValueLabel, ValueNamesAreShownByPosition)
{
    MidiParam p ("Shape", { 0.0f, 1.0f });
    p.valueTexts = { "Sine", "Saw", "Square" };

    // The entry at the truncated position: the last name only at the very top.
    for (auto [value, name] : { std::pair<float, const char*> { 0.0f, "Sine" }, { 0.9f, "Saw" }, { 1.0f, "Square" } })
    {
        p.setParamValue (value);
        EXPECT_EQ (formatParameterValue (p, value), juce::String (name));
    }

    // Names that are numbers are formatted as numbers.
    p.valueTexts = { "0.25", "0.5" };
    p.valueTextsAreValues = true;
    p.customPrefix = "1/";
    p.setParamValue (0.25f);
    EXPECT_EQ (formatParameterValue (p, 0.25f), "1/4 ");
}

TEST (NameAndValueLabel, ShowsTheValueForASecondAfterAChange)
{
    defaultStyle();
    MidiParam p ("Gain", { 0.0f, 10.0f });
    VQ_Slider slider (&p);
    slider.setSize (60, 60);
    auto& label = slider.getLabel();
    EXPECT_EQ (label.getText(), "Gain");

    // A change that leaves the value as it was (the control greyed out) shows nothing.
    p.setEnabled (false);
    pumpMessages (50);
    EXPECT_EQ (label.getText(), "Gain");
    EXPECT_FALSE (label.isShowingValue());
    p.setEnabled (true);

    p.setParamValue (5.0f);
    ASSERT_TRUE (pumpUntil ([&] { return label.getText() == "5 "; }, 500));
    EXPECT_TRUE (label.isShowingValue());

    // The same value again shows nothing new; the timer then brings the name back.
    EXPECT_TRUE (pumpUntil ([&] { return label.getText() == "Gain"; }, 2500));
    p.setParamValue (5.0f);
    pumpMessages (50);
    EXPECT_EQ (label.getText(), "Gain");

    // A mouse entry shows the value for half a second.
    slider.mouseEnter (mouseEvent (slider, { 30.0f, 30.0f }, { 30.0f, 30.0f }, {}));
    EXPECT_EQ (label.getText(), "5 ");
    EXPECT_TRUE (pumpUntil ([&] { return label.getText() == "Gain"; }, 1500));
}

TEST (NameAndValueLabel, ASmallKnobShowsItsNameOverItsValue)
{
    SmallKnob knob;
    auto& slider = knob.slider;

    const auto image = snapshot (slider);
    auto painted = [&image] (int y0, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return n;
    };

    // The knob itself is too small to draw; the label covers it, name above, value below.
    EXPECT_EQ (slider.getLabel().getBounds(), slider.getLocalBounds());
    EXPECT_GT (painted (0, 10), 0);
    EXPECT_GT (painted (10, 20), 0);
}

TEST (NameAndValueLabel, ASmallKnobsLabelShowsEachNewValue)
{
    // The same label painted again, as a window repaints it: the value under the name must
    // follow the parameter even while the label's own text stays the name.
    SmallKnob knob;

    const auto before = snapshot (knob.slider);
    knob.p.setParamValue (7.0f);
    const auto after = snapshot (knob.slider);

    int differing = 0;
    for (int y = 10; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            differing += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 5);
}

} // namespace nameAndValueLabelTest
