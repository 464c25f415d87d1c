// The editors of the glitch machine, the stutter and the grain effect: where their controls
// lie, which parameters they drive, and what their capture views draw of audio recorded
// against a moving transport.

#include "RhythmTestSupport.h"

#include "effects/rhythm/views/GlitchMachineUI.h"
#include "effects/rhythm/GlitchProcessor.h"
#include "effects/rhythm/GrainProcessor.h"
#include "effects/rhythm/views/GrainUI.h"
#include "effects/rhythm/StutterProcessor.h"
#include "effects/rhythm/views/StutterUI.h"
#include "framework/InternalPluginType.h"
#include "support/MessagePump.h"
#include "ui/style/StyleSheet.h"
#include "ui/style/WidgetTestSupport.h"

namespace rhythmEditorsTest
{
using namespace rhythmtest;

namespace
{
    using Rect = juce::Rectangle<int>;

    template <typename Processor>
    std::unique_ptr<Processor> make (int type)
    {
        lumenara::test::defaultStyle();
        auto p = InternalPlugin::CreatePluginInstance (type);
        return std::unique_ptr<Processor> (dynamic_cast<Processor*> (p.release()));
    }

    /** A measure whose first half is a loud tone and whose second half is silent. */
    juce::AudioBuffer<float> loudThenQuiet (int measure)
    {
        juce::AudioBuffer<float> b (2, measure);
        b.clear();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < measure / 2; ++i)
                b.setSample (c, i, 0.8f * std::sin ((float) i * 0.05f));
        return b;
    }

    /** The columns of a picture's band that hold anything but the background, in a span. */
    int paintedHeight (const juce::Image& image, int x, juce::Range<int> rows, juce::Colour background)
    {
        int n = 0;
        for (int y = rows.getStart(); y < rows.getEnd(); ++y)
            n += lumenara::test::coloursClose (image.getPixelAt (x, y), background, 40) ? 0 : 1;
        return n;
    }
}

TEST (RhythmEditors, TheGlitchEditorLaysOutAndNamesItsParts)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto glitch = make<GlitchProcessor> (GLITCH_MACHINE_TYPE);
    using G = GlitchProcessor;

    // The stages' volumes are told apart before any editor opens (a slot's knobs show them).
    EXPECT_EQ (glitch->getParameters()[G::dryIndex]->getName (100), "Thru");
    EXPECT_EQ (glitch->getParameters()[G::wetIndex]->getName (100), "Wet");

    std::unique_ptr<juce::Component> editor (glitch->createNativeUI());
    auto& ui = dynamic_cast<GlitchMachineUI&> (*editor);
    ASSERT_EQ (ui.getBounds(), Rect (0, 0, 720, 300));

    EXPECT_EQ (glitch->getParameters()[G::dryIndex]->getName (100), "Thru");
    EXPECT_EQ (glitch->getParameters()[G::wetIndex]->getName (100), "Wet");
    EXPECT_EQ (ui.getDryMeter().getGainSlider()->getMidiParam(), glitch->getControlParameter (G::dryIndex));
    EXPECT_EQ (ui.getWetMeter().getGainSlider()->getName(), "Glitches");

    EXPECT_EQ (ui.getDryMeter().getBounds(), Rect (0, 0, 40, 201));
    EXPECT_EQ (ui.getWetMeter().getBounds(), Rect (680, 0, 40, 201));
    EXPECT_EQ (ui.getViewer().getBounds(), Rect (44, 0, 421, 62));
    EXPECT_EQ (ui.getSequenceView().getBounds(), Rect (44, 66, 421, 150));
    EXPECT_EQ (ui.getLfoGraph().getBounds(), Rect (484, 0, 192, 47));
    EXPECT_EQ (ui.getFilterGraph().getBounds(), Rect (486, 66, 192, 135));
    EXPECT_EQ (ui.getEnvelopeControls().getBounds(), Rect (471, 220, 207, 80));

    const std::pair<int, Rect> sliders[] {
        { G::lengthIndex, { 44, 236, 52, 64 } }, { G::repeatsIndex, { 96, 236, 52, 64 } },
        { G::decayIndex, { 148, 236, 52, 64 } }, { G::panIndex, { 200, 236, 52, 64 } },
        { G::pitchChanceIndex, { 256, 236, 52, 64 } }, { G::pitchShiftIndex, { 308, 236, 52, 64 } },
        { G::pitchRampIndex, { 361, 236, 52, 64 } }, { G::reverseChanceIndex, { 413, 236, 52, 64 } },
        { G::lfoFreqIndex, { 484, 47, 94, 15 } }, { G::lfoSkewIndex, { 582, 47, 94, 15 } },
        { G::lfoAmpIndex, { 469, 0, 15, 47 } }, { G::filterFreqIndex, { 486, 201, 192, 15 } },
        { G::filterResIndex, { 471, 66, 15, 135 } } };
    for (const auto& [index, bounds] : sliders)
    {
        SCOPED_TRACE (index);
        ASSERT_NE (ui.getSlider (index), nullptr);
        EXPECT_EQ (ui.getSlider (index)->getBounds(), bounds);
        EXPECT_EQ (ui.getSlider (index)->getMidiParam(), glitch->getControlParameter (index));
    }
    EXPECT_EQ (ui.getSlider (G::pitchShiftIndex)->getName(), "Amount");
    EXPECT_EQ (ui.getSlider (G::enabledIndex), nullptr);

    // Too small to lay out: everything stays where it was.
    ui.setSize (40, 40);
    EXPECT_EQ (ui.getViewer().getBounds(), Rect (44, 0, 421, 62));
}

TEST (RhythmEditors, TheStutterEditorPlacesMeasureViewMetersSwitchesAndKnobs)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto stutter = make<StutterProcessor> (STUTTER_TYPE);
    using S = StutterProcessor;
    stutter->setDynamicsOption (true);

    std::unique_ptr<juce::Component> editor (stutter->createNativeUI());
    auto& ui = dynamic_cast<StutterUI&> (*editor);

    EXPECT_EQ (ui.getBounds(), Rect (0, 0, 700, 250));
    EXPECT_EQ (ui.getMeasureView().getBounds(), Rect (4, 4, 632, 117));
    EXPECT_EQ (ui.getStutterMeter().getBounds(), Rect (640, 0, 30, 187));
    EXPECT_EQ (ui.getThruMeter().getBounds(), Rect (670, 0, 30, 187));
    EXPECT_EQ (ui.getGateButton().getBounds(), Rect (4, 129, 100, 25));
    EXPECT_EQ (ui.getDynamicsButton().getBounds(), Rect (4, 159, 100, 25));
    for (int i = S::grainLengthIndex; i <= S::fadeLengthIndex; ++i)
        EXPECT_EQ (ui.getKnob (i)->getBounds(), Rect (150 + 80 * (i - S::grainLengthIndex), 129, 80, 80)) << i;

    EXPECT_EQ (ui.getThruMeter().getGainSlider()->getMidiParam(), stutter->getControlParameter (S::thruIndex));
    EXPECT_EQ (ui.getStutterMeter().getGainSlider()->getMidiParam(), stutter->getControlParameter (S::stuttersIndex));

    // The switches show the options the processor has, not a fresh "off".
    EXPECT_TRUE (ui.getDynamicsButton().getToggleState());
    EXPECT_FALSE (ui.getGateButton().getToggleState());
}

TEST (RhythmEditors, TheMeasureViewDrawsTheRecordedMeasureAndFollowsTheTransport)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Transport transport (48000.0, 120.0);
    auto stutter = make<StutterProcessor> (STUTTER_TYPE);
    stutter->getControlParameter (StutterProcessor::enabledIndex)->setParamValue (0.0f);
    stutter->prepareToPlay (48000.0, 480);
    const auto measure = transport.measureLength();

    std::unique_ptr<juce::Component> editor (stutter->createNativeUI());
    auto& view = dynamic_cast<StutterUI&> (*editor).getMeasureView();
    const auto background = view.findColour (StyleSheet::deepBackgroundColourId);

    // Three quarters of a measure: the loud half, then a quarter of silence.
    const auto input = loudThenQuiet (measure);
    juce::AudioBuffer<float> first (2, 3 * measure / 4);
    for (int c = 0; c < 2; ++c)
        first.copyFrom (c, 0, input, c, 0, first.getNumSamples());
    transport.render (*stutter, first, 480);
    view.drawNewColumns();

    const auto picture = lumenara::test::snapshot (view);
    const auto w = picture.getWidth(), h = picture.getHeight();
    const juce::Range<int> upper (20, h / 2);   // under the grid rows

    // The envelope rises high where the music was loud and stays flat where it was quiet.
    EXPECT_GT (paintedHeight (picture, w / 4, upper, background), (h / 2 - 20) / 3);
    EXPECT_LT (paintedHeight (picture, 5 * w / 8, upper, background), 4);
    // Nothing is drawn yet past the recording point, which the gold line marks.
    EXPECT_EQ (view.getDrawnPosition(), 3 * measure / 4);
    EXPECT_TRUE (lumenara::test::coloursClose (picture.getPixelAt (3 * w / 4, h / 4), juce::Colours::gold, 60));

    // The transport moves on: the next tick draws up to the new recording point.
    transport.render (*stutter, loudThenQuiet (measure / 8), 480);
    view.drawNewColumns();
    EXPECT_EQ (view.getDrawnPosition(), 7 * measure / 8);
    EXPECT_TRUE (lumenara::test::coloursClose (lumenara::test::snapshot (view).getPixelAt (7 * w / 8, h / 4), juce::Colours::gold, 60));
}

TEST (RhythmEditors, TheMeasureViewMarksTheGrainWhereItIsPlaced)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Transport transport (48000.0, 120.0);
    auto stutter = make<StutterProcessor> (STUTTER_TYPE);
    stutter->prepareToPlay (48000.0, 480);
    transport.render (*stutter, loudThenQuiet (transport.measureLength()), 480);

    std::unique_ptr<juce::Component> editor (stutter->createNativeUI());
    auto& view = dynamic_cast<StutterUI&> (*editor).getMeasureView();

    const auto columnBrightness = [&view] (float place)
    {
        const auto picture = lumenara::test::snapshot (view);
        return picture.getPixelAt ((int) (place * (float) picture.getWidth()), picture.getHeight() - 5).getBrightness();
    };

    // An eighth of a measure at the half: the light cyan region lies over it and nowhere else.
    stutter->getControlParameter (StutterProcessor::grainPositionIndex)->setValueNotifyingHost (0.5f);
    transport.render (*stutter, loudThenQuiet (480), 480);
    ASSERT_EQ (stutter->getGrainStart(), transport.measureLength() / 2);
    EXPECT_GT (columnBrightness (0.56f), columnBrightness (0.3f) + 0.3f);
    EXPECT_GT (columnBrightness (0.56f), columnBrightness (0.8f) + 0.3f);
}

TEST (RhythmEditors, TheGlitchViewShowsTheLevelAcrossTheWholeRing)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Transport transport (48000.0, 120.0);
    auto glitch = make<GlitchProcessor> (GLITCH_MACHINE_TYPE);
    glitch->prepareToPlay (48000.0, 480);
    const auto measure = transport.measureLength();

    // Two measures, each loud then quiet: the ring holds both.
    transport.render (*glitch, loudThenQuiet (measure), 480);
    transport.render (*glitch, loudThenQuiet (measure), 480);

    std::unique_ptr<juce::Component> editor (glitch->createNativeUI());
    auto& view = dynamic_cast<GlitchMachineUI&> (*editor).getViewer();
    view.setSize (400, 100);
    const auto background = view.findColour (StyleSheet::deepBackgroundColourId);

    // The shape's top edge in a column, below the label.
    const auto picture = lumenara::test::snapshot (view);
    const auto top = [&picture, background] (int x)
    {
        for (int y = 16; y < picture.getHeight(); ++y)
            if (! lumenara::test::coloursClose (picture.getPixelAt (x, y), background, 6))
                return y;
        return picture.getHeight();
    };

    // Loud stretches (the first quarter of each measure's half of the ring) stand high, up to
    // half the height at this level; quiet ones lie on the centre line.
    EXPECT_NEAR (top (50), 50 - (int) (50.0f * (std::log2 (0.8f / std::sqrt (2.0f)) + 9.0f) / 15.0f), 3);
    EXPECT_NEAR (top (250), top (50), 2);
    EXPECT_NEAR (top (150), 50, 2);
    EXPECT_NEAR (top (350), 50, 2);
}

} // namespace rhythmEditorsTest
