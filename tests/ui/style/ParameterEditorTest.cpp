#include "ui/style/ParameterEditor.h"

#include "WidgetTestSupport.h"

namespace parameterEditorTest
{
using namespace lumenara::test;

namespace
{
    struct EditorFixture : ::testing::Test
    {
        EditorFixture()
        {
            defaultStyle();
            param.setRange (-20.0f, 40.0f);
        }

        /** Drags a thumb of the range slider with real mouse events. */
        void dragThumb (float fromX, float toX)
        {
            auto& slider = editor->getRangeSlider();
            dragGesture (slider, { fromX, 10.0f }, { toX, 10.0f });
        }

        juce::SharedResourcePointer<MySharedData> shared;
        MidiParam param { "Depth", { -100.0f, 100.0f } };
        std::unique_ptr<ParameterEditor> editor;
    };
}

TEST_F (EditorFixture, OnlyTheUsersDragsNarrowTheRange)
{
    editor = std::make_unique<ParameterEditor> (&param);
    EXPECT_EQ (editor->getBounds().getWidth(), 420);
    EXPECT_EQ (editor->getRangeSlider().getMinValue(), -20.0);
    EXPECT_EQ (editor->getRangeSlider().getMaxValue(), 40.0);

    // Setting the thumbs from code leaves the parameter alone.
    editor->getRangeSlider().setMinValue (-90.0);
    EXPECT_EQ (param.getCurrentRange().start, -20.0f);

    // Both thumbs dragged to the left end: the range runs from the start to position 0.1.
    dragThumb (editor->getRangeSlider().getPositionOfValue (-90.0), 0.0f);
    dragThumb ((float) editor->getRangeSlider().getPositionOfValue (40.0), -50.0f);
    EXPECT_FLOAT_EQ (param.getCurrentRange().start, -100.0f);
    EXPECT_NEAR (param.getCurrentRange().end, -80.0f, 0.01f);
}

TEST_F (EditorFixture, LearnsControllersAndNotesPickedInTheMonitor)
{
    editor = std::make_unique<ParameterEditor> (&param);
    auto& monitor = editor->getMonitor();

    // Newest first: the press at y = 45 picks the third row.
    shared->midiMonitor.add (juce::MidiMessage::controllerEvent (1, 7, 100));
    shared->midiMonitor.add (juce::MidiMessage::pitchWheel (1, 9000));
    shared->midiMonitor.add (juce::MidiMessage::noteOn (2, 60, 0.5f));
    click (monitor, { 20.0f, 45.0f });
    EXPECT_TRUE (monitor.getSelected().isController());

    editor->getLearnButton().onClick();
    ASSERT_EQ (param.getMapEntries().size(), 1u);
    EXPECT_EQ (param.getMapEntries()[0].message.getControllerNumber(), 7);

    // A pitch wheel cannot be learned here.
    click (monitor, { 20.0f, 25.0f });
    EXPECT_TRUE (monitor.getSelected().isPitchWheel());
    editor->getLearnButton().onClick();
    EXPECT_EQ (param.getMapEntries().size(), 1u);

    // A click on a listed trigger switches its fine flag, and back; below the list, nothing.
    auto& map = editor->getMapView();
    click (map, { 10.0f, 5.0f });
    EXPECT_TRUE (param.getMapEntries()[0].fine);
    click (map, { 10.0f, 100.0f });
    EXPECT_TRUE (param.getMapEntries()[0].fine);
    click (map, { 10.0f, 5.0f });
    EXPECT_FALSE (param.getMapEntries()[0].fine);
}

TEST_F (EditorFixture, OutlivingItsParameterIsHarmless)
{
    auto temporary = std::make_unique<MidiParam> ("Temp", juce::NormalisableRange<float> (0.0f, 1.0f));
    editor = std::make_unique<ParameterEditor> (temporary.get());
    temporary.reset();

    dragThumb (50.0f, 0.0f);
    editor->getLearnButton().onClick();
    EXPECT_GT (paintedPixels (snapshot (editor->getMapView())), 0);
}

} // namespace parameterEditorTest
