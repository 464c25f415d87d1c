// The graph base on a real screen (the program runs under Xvfb): a graph paints only while
// it is showing.

#include "framework/views/XY_Graph.h"

#include "support/MessagePump.h"
#include "WidgetTestSupport.h"

namespace xY_GraphWindowTest
{
using namespace lumenara::test;

namespace
{
    /** A graph whose picture is plain red. */
    struct RedGraph : XY_Graph
    {
        RedGraph() : XY_Graph (nullptr, -1, -1) {}

        void refreshGraph() override
        {
            ++renders;
            graphImage.clear (graphImage.getBounds(), juce::Colours::red);
        }

        int renders = 0;
    };

    struct GraphOnScreen : ::testing::Test
    {
        GraphOnScreen()
        {
            defaultStyle();
            graph.setBounds (100, 100, 200, 200);
            graph.addToDesktop (0);
            graph.setVisible (true);
            pumpUntil ([this] { return graph.isShowing(); });
        }

        ~GraphOnScreen() override { graph.removeFromDesktop(); }

        bool isRed (juce::Point<int> p) { return coloursClose (image.getPixelAt (p.x, p.y), juce::Colours::red, 30); }
        void paint() { image = snapshot (graph); }

        RedGraph graph;
        MidiParam x { "X", { 0.0f, 1.0f } }, y { "Y", { 0.0f, 1.0f } };
        juce::Image image;
    };
}

TEST_F (GraphOnScreen, APressSetsBothAxesAndADragClampsThem)
{
    // Without parameters the pointer changes nothing.
    graph.mouseDown (mouseEvent (graph, { 50.0f, 50.0f }, { 50.0f, 50.0f }));

    graph.linkXY (&x, &y);
    graph.mouseDown (mouseEvent (graph, { 50.0f, 50.0f }, { 50.0f, 50.0f }));
    EXPECT_FLOAT_EQ (x.getValue(), 0.25f);
    EXPECT_FLOAT_EQ (y.getValue(), 0.75f);
    EXPECT_TRUE (x.isGesturing() && y.isGesturing());

    graph.mouseDrag (mouseEvent (graph, { 260.0f, 230.0f }, { 50.0f, 50.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_FLOAT_EQ (x.getValue(), 1.0f);
    EXPECT_FLOAT_EQ (y.getValue(), 0.0f);
    graph.mouseUp (mouseEvent (graph, { 260.0f, 230.0f }, { 50.0f, 50.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_FALSE (x.isGesturing() || y.isGesturing());

    // An X axis without a Y axis is left alone rather than half set.
    graph.linkXY (&x, nullptr);
    graph.mouseDown (mouseEvent (graph, { 150.0f, 150.0f }, { 150.0f, 150.0f }));
    EXPECT_FLOAT_EQ (x.getValue(), 1.0f);
    paint();
}

TEST_F (GraphOnScreen, DrawsThePictureAndAMarkerAtTheParameters)
{
    graph.linkXY (&x, &y);
    x.updateValue (0.0f, false, 0.0);
    y.updateValue (0.0f, false, 0.0);
    paint();

    EXPECT_GT (graph.renders, 0);
    EXPECT_TRUE (isRed ({ 100, 100 }));
    // The marker of a value at the bottom-left corner sits whole in the corner.
    EXPECT_FALSE (isRed ({ 5, 194 }));
    EXPECT_TRUE (isRed ({ 0, 199 }));
    EXPECT_TRUE (isRed ({ 12, 194 }));
    EXPECT_TRUE (isRed ({ 5, 187 }));
    EXPECT_TRUE (isRed ({ 1, 150 }));

    // A graph of 30 × 30 keeps its pictures at their size.
    graph.setSize (30, 30);
    EXPECT_EQ (graph.getCurrentImage().getWidth(), 200);
}

TEST_F (GraphOnScreen, AModulatedPointGetsASecondMarkerJoinedByALine)
{
    graph.linkXY (&x, &y);
    x.updateValue (0.25f, false, 0.0);
    y.updateValue (0.5f, false, 0.0);

    paint();
    EXPECT_FALSE (isRed ({ 50, 100 }));
    EXPECT_TRUE (isRed ({ 100, 100 }));
    EXPECT_TRUE (isRed ({ 150, 100 }));

    // X modulated by +0.5: the set point turns grey, the modulated one sits at x = 150.
    auto* value = x.getParam();
    value->setModScalar (0, 1.0f);
    value->clearModBuffer (1);
    value->addToModTotal (0.5f);
    value->commitVisualModulation();
    ASSERT_TRUE (x.isAutomating());

    paint();
    EXPECT_FALSE (isRed ({ 50, 100 }));
    EXPECT_FALSE (isRed ({ 100, 100 }));  // the joining line
    EXPECT_FALSE (isRed ({ 150, 100 }));
    EXPECT_TRUE (isRed ({ 100, 80 }));
}

TEST_F (GraphOnScreen, ADisabledGraphShowsItsLastPictureGreyWithoutMarkers)
{
    graph.linkXY (&x, &y);
    x.updateValue (0.5f, false, 0.0);
    y.updateValue (0.5f, false, 0.0);
    paint();
    const auto renders = graph.renders;

    graph.setEnabled (false);
    paint();
    EXPECT_EQ (graph.renders, renders);
    const auto centre = image.getPixelAt (100, 100);
    EXPECT_LT (centre.getSaturation(), 0.1f);
    EXPECT_TRUE (coloursClose (centre, image.getPixelAt (60, 60), 6));  // no marker
}

} // namespace xY_GraphWindowTest
