// Drawing a curve with the mouse and keys: nodes added, removed, moved and bent, on the real
// Curve that the modulators evaluate.

#include "ModUITestSupport.h"

#include "ui/modulation/CurveEditor.h"

namespace curveEditorTest
{
using namespace lumenara::test;

namespace
{
    // Drives the editor through its mouse and key handlers. At 200 by 100 pixels, pixel (x, y)
    // stands for curve point (x / 200, 1 - y / 100), so (150, 80) is (0.75, 0.2).
    class CurveEditing : public ModUITest
    {
    protected:
        void SetUp() override
        {
            ModUITest::SetUp();
            editor.setSize (200, 100);
        }

        // Plays the first click before the double click, so the editor's ordinary press handling
        // has already run when it decides to add or remove a node.
        void doubleClickAt (juce::Point<float> p)
        {
            editor.mouseDown (mouseEvent (editor, p, p));
            editor.mouseUp (mouseEvent (editor, p, p));
            editor.mouseDoubleClick (mouseEvent (editor, p, p, juce::ModifierKeys::leftButtonModifier, 2));
        }

        int numNodes() { const juce::ScopedLock sl (curve.getLock()); return curve.nodes.size(); }

        Curve curve;   // (0, 0) to (1, 1)
        // Declared after the curve it points to, so it is destroyed first.
        CurveEditor editor { &curve };
    };
}

TEST_F (CurveEditing, ADoubleClickOnEmptySpaceAddsANodeThereAndSelectsIt)
{
    doubleClickAt ({ 100.0f, 50.0f });
    ASSERT_EQ (numNodes(), 3);

    auto* added = editor.getSelectedNode();
    ASSERT_NE (added, nullptr);
    EXPECT_FLOAT_EQ (added->x, 0.5f);
    EXPECT_FLOAT_EQ (added->y, 0.5f);
    EXPECT_EQ (added->curveType, Curve::ControlNode::bend);
    EXPECT_FLOAT_EQ (added->curve_y, 0.5f);
    // Sorted into the middle, and what the audio thread reads now passes through it.
    EXPECT_EQ (curve.nodes[1], added);
    EXPECT_NEAR (curve.getValueAt (0.5f, false), 0.5f, 1.0e-4f);

    // Drawn in the accent colour (inside the 4-pixel margin the node lands near 100, 50).
    const auto image = snapshot (editor);
    EXPECT_TRUE (coloursClose (image.getPixelAt (100, 47), editor.findColour (10005), 60));
}

TEST_F (CurveEditing, ADoubleClickOnANodeOrDeleteRemovesIt)
{
    doubleClickAt ({ 100.0f, 50.0f });
    // An offset of (5, 5) is about 7.1 pixels from the node's centre, so this removes the node
    // instead of adding a second one beside it.
    doubleClickAt ({ 105.0f, 45.0f });   // within 10 pixels
    EXPECT_EQ (numNodes(), 2);
    EXPECT_EQ (editor.getSelectedNode(), nullptr);

    doubleClickAt ({ 100.0f, 50.0f });
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), &editor));
    EXPECT_EQ (numNodes(), 2);

    // Without a selection the keys do nothing, but are still the editor's.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey), &editor));
    EXPECT_EQ (numNodes(), 2);
}

TEST_F (CurveEditing, TheLastNodeStays)
{
    editor.mouseDown (mouseEvent (editor, { 0.0f, 100.0f }, { 0.0f, 100.0f }));
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), &editor));
    EXPECT_EQ (numNodes(), 1);

    // The node left is the one at (1, 1). The key is still taken, but the count stays at 1 and the
    // curve can still be evaluated.
    editor.mouseDown (mouseEvent (editor, { 200.0f, 0.0f }, { 200.0f, 0.0f }));
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), &editor));
    EXPECT_EQ (numNodes(), 1);
    EXPECT_TRUE (std::isfinite (curve.getValueAt (0.5f, false)));
}

TEST_F (CurveEditing, DraggingANodePastTheEdgePinsIt)
{
    // The pointer ends at curve point (1.3, 1.4); both coordinates are limited to 1.
    dragGesture (editor, { 200.0f, 0.0f }, { 260.0f, -40.0f });
    EXPECT_FLOAT_EQ (curve.nodes.getLast()->x, 1.0f);
    EXPECT_FLOAT_EQ (curve.nodes.getLast()->y, 1.0f);

    // The pinned node is still found at (200, 0). This end point is (0.5, -0.5), so only y is
    // limited, to 0.
    dragGesture (editor, { 200.0f, 0.0f }, { 100.0f, 150.0f });
    EXPECT_FLOAT_EQ (curve.nodes.getLast()->x, 0.5f);
    EXPECT_FLOAT_EQ (curve.nodes.getLast()->y, 0.0f);
}

TEST_F (CurveEditing, DraggingInEmptySpaceBendsTheSegmentsUnderThePress)
{
    doubleClickAt ({ 100.0f, 50.0f });
    // The double click left its node selected; a plain click in empty space, more than 10 pixels
    // from a node, clears that before the bend is tried.
    editor.mouseDown (mouseEvent (editor, { 150.0f, 80.0f }, { 150.0f, 80.0f }));
    editor.mouseUp (mouseEvent (editor, { 150.0f, 80.0f }, { 150.0f, 80.0f }));
    ASSERT_EQ (editor.getSelectedNode(), nullptr);

    // Second segment: x 100 to 200, y 50 to 0: pointer (150, 40) is (0.5, 0.2) of its box.
    dragGesture (editor, { 150.0f, 80.0f }, { 150.0f, 40.0f });
    EXPECT_FLOAT_EQ (curve.nodes[1]->curve_x, 0.5f);
    EXPECT_FLOAT_EQ (curve.nodes[1]->curve_y, 0.2f);
    EXPECT_FLOAT_EQ (curve.nodes[0]->curve_y, 0.5f);

    // A press on the boundary lies in both segments and bends both.
    dragGesture (editor, { 100.0f, 90.0f }, { 100.0f, 95.0f });
    EXPECT_NEAR (curve.nodes[0]->curve_y, 0.1f, 1.0e-5f);
    EXPECT_FLOAT_EQ (curve.nodes[1]->curve_y, 0.0f);
}

TEST_F (CurveEditing, AFlatSegmentKeepsItsBend)
{
    {
        const juce::ScopedLock sl (curve.getLock());
        // Both ends now lie at y 0, so the segment's box has no height and a pointer height cannot
        // be turned into a share of it. The bend has to keep its 0.5 and the curve finite values.
        curve.nodes.getLast()->y = 0.0f;
    }
    curve.refreshCurve (0.0f, 1.0f);

    dragGesture (editor, { 100.0f, 20.0f }, { 120.0f, 60.0f });
    EXPECT_FLOAT_EQ (curve.nodes[0]->curve_y, 0.5f);
    EXPECT_TRUE (std::isfinite (curve.getValueAt (0.5f, false)));
}

TEST_F (CurveEditing, ListeningToACurveDoesNotRebuildItForever)
{
    Curve other;
    int broadcasts = 0;
    struct Counter : juce::ChangeListener
    {
        int& n;
        explicit Counter (int& count) : n (count) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++n; }
    } counter (broadcasts);

    other.addChangeListener (&counter);
    editor.setCurve (&other);
    pumpMessages (200);
    // If the editor answered each change by a rebuild that broadcasts again, the count would still
    // grow during the second wait.
    const auto settled = broadcasts;
    pumpMessages (200);
    EXPECT_EQ (broadcasts, settled);
    EXPECT_LE (settled, 2);
    // Both links to the local curve are undone here, because the editor belongs to the fixture and
    // outlives it.
    other.removeChangeListener (&counter);
    editor.setCurve (&curve);
}

TEST_F (CurveEditing, TheCursorShowsWhenANodeCanBeGrabbed)
{
    // About 7.1 pixels from the node at (200, 0), so within reach; the second position is far from
    // both nodes.
    editor.mouseMove (mouseEvent (editor, { 195.0f, 5.0f }, { 195.0f, 5.0f }, {}));
    EXPECT_EQ (editor.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    editor.mouseMove (mouseEvent (editor, { 100.0f, 20.0f }, { 100.0f, 20.0f }, {}));
    EXPECT_EQ (editor.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

} // namespace curveEditorTest
