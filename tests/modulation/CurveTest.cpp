/*
 * Checks Curve, a shape defined by nodes that is evaluated for audio, drawn as a path and stored
 * in a ValueTree. Most tests replace the nodes through setNodes(), which edits them under the
 * curve's lock and then calls refreshCurve(), and compare getValueAt() with values worked out by
 * hand. The scene tests put incomplete or unusable trees through loadScene() and expect a usable
 * curve afterwards. The last test evaluates on one thread while another keeps replacing the nodes,
 * and accepts only values that belong to one complete shape.
 */
#include "modulation/Curve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace curveTest
{
namespace
{
    // A node given by x and y alone becomes a bend of height 0.5, which is a straight line, so
    // tests that leave out the shape get linear segments.
    struct NodeSetup
    {
        float x, y;
        int curveType = Curve::ControlNode::bend;
        float curve_y = 0.5f;
    };

    /** Replaces the curve's nodes the way the editor does: under the lock, then refresh. */
    void setNodes (Curve& curve, std::initializer_list<NodeSetup> setups)
    {
        {
            // The lock covers clearing and refilling together, so another holder of it cannot find
            // the list half filled. It is released before refreshCurve() is called.
            const juce::ScopedLock sl (curve.getLock());
            curve.nodes.clear();

            for (const auto& setup : setups)
            {
                auto* node = curve.nodes.add (new Curve::ControlNode());
                node->x = setup.x;
                node->y = setup.y;
                node->curveType = setup.curveType;
                node->curve_y = setup.curve_y;
            }
        }

        curve.refreshCurve (0.0f, 1.0f);
    }

    // Writes just x and y. Loading such a child leaves the other fields of the node as they were,
    // which the tests on missing and non-finite values rely on.
    juce::ValueTree nodeTree (int index, float x, float y)
    {
        return juce::ValueTree ("pt" + juce::String (index)).setProperty ("x", x, nullptr).setProperty ("y", y, nullptr);
    }

    // The positions below 0 and above 1 check that the curve holds its end values there instead of
    // extrapolating.
    void expectIdentity (Curve& curve)
    {
        for (auto x : { -0.5f, 0.0f, 0.25f, 0.5f, 0.9f, 1.0f, 1.5f })
            EXPECT_FLOAT_EQ (curve.getValueAt (x, false), juce::jlimit (0.0f, 1.0f, x)) << "x " << x;
    }
}

TEST (Curve, NewCurveIsTheIdentityAndRecordsThePlayPosition)
{
    Curve curve;
    expectIdentity (curve);
    EXPECT_EQ (curve.lastX.load(), 0.0f);

    // Only a call that passes true moves lastX; the later read at 0.6 must leave it at 0.3.
    curve.getValueAt (0.3f, true);
    curve.getValueAt (0.6f, false);
    EXPECT_FLOAT_EQ (curve.lastX.load(), 0.3f);
}

TEST (Curve, SegmentShapes)
{
    struct Case
    {
        int curveType;
        float curve_y, x, expected;
    };

    // With t the position within the segment and c the bend height, a rise from 0 to 1 follows
    // 2t(1 - t)c + t². At t = 0.5 that gives 0.75 for c = 1 and 0.25 for c = 0, and for c = 0.5 it
    // reduces to t.
    const Case cases[] = {
        { Curve::ControlNode::straight, 0.9f, 0.5f, 0.5f },  // the bend height does not act on a straight segment
        { Curve::ControlNode::straight, 0.5f, 0.2f, 0.2f },
        { Curve::ControlNode::bend, 0.5f, 0.3f, 0.3f },      // a bend of height 0.5 is the straight line
        { Curve::ControlNode::bend, 1.0f, 0.5f, 0.75f },     // bends early
        { Curve::ControlNode::bend, 0.0f, 0.5f, 0.25f },     // bends late
        { 2, 0.5f, 0.3f, 1.0f },                             // an unknown kind is the constant 1
    };

    for (const auto& c : cases)
    {
        Curve curve;
        setNodes (curve, { { 0.0f, 0.0f, c.curveType, c.curve_y }, { 1.0f, 1.0f } });
        EXPECT_FLOAT_EQ (curve.getValueAt (c.x, false), c.expected) << "type " << c.curveType << " height " << c.curve_y;
    }
}

TEST (Curve, NodesAreHitExactlyAndOneNodeIsConstant)
{
    Curve curve;
    // The first node lies after 0 and the last before 1, so the reads at 0 and 1 check that the
    // outer nodes' heights are held beyond them.
    setNodes (curve, { { 0.2f, 0.1f }, { 0.5f, 0.9f, Curve::ControlNode::bend, 0.1f }, { 0.8f, 0.4f, Curve::ControlNode::straight } });

    EXPECT_FLOAT_EQ (curve.getValueAt (0.0f, false), 0.1f);
    EXPECT_FLOAT_EQ (curve.getValueAt (0.2f, false), 0.1f);
    EXPECT_FLOAT_EQ (curve.getValueAt (0.5f, false), 0.9f);
    EXPECT_FLOAT_EQ (curve.getValueAt (0.8f, false), 0.4f);
    EXPECT_FLOAT_EQ (curve.getValueAt (1.0f, false), 0.4f);

    curve.resetTo (0.3f);
    EXPECT_EQ (curve.nodes.size(), 1);

    for (auto x : { -1.0f, 0.0f, 0.5f, 2.0f })
        EXPECT_FLOAT_EQ (curve.getValueAt (x, false), 0.3f);
}

TEST (Curve, SlopeFollowsTheSegmentShapeAndItsRise)
{
    Curve curve;
    setNodes (curve, { { 0.0f, 0.0f, Curve::ControlNode::bend, 1.0f }, { 0.5f, 1.0f, Curve::ControlNode::bend, 0.25f }, { 1.0f, 0.0f } });

    // The slope is 2t + 2c - 4ct times the segment's rise, taken over t and not over x: here 0.5 +
    // 2 - 1 = 1.5, although the segment is only 0.5 wide.
    EXPECT_FLOAT_EQ (curve.getDerivativeAt (0.125f), 2.0f * 0.25f + 2.0f - 4.0f * 0.25f); // t = 0.25, c = 1
    EXPECT_FLOAT_EQ (curve.getDerivativeAt (0.75f), -(2.0f * 0.5f + 0.5f - 0.5f));        // falling segment
    // At the two outer ends the slope is 0, whatever the bend of the segment next to them.
    EXPECT_EQ (curve.getDerivativeAt (0.0f), 0.0f);
    EXPECT_EQ (curve.getDerivativeAt (1.0f), 0.0f);
}

TEST (Curve, DisplayPathHasFiveHundredPointsEndingShortOfTheRange)
{
    Curve curve;
    // Point i stands at 2i / 500, so the last one is at 1.996. From x = 1 on, the curve holds the
    // value 1.
    curve.refreshCurve (0.0f, 2.0f);
    const auto path = curve.getCurvePath();

    int moves = 0, lines = 0;
    juce::Point<float> lastPoint;

    for (juce::Path::Iterator it (path); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            ++moves;
        else if (it.elementType == juce::Path::Iterator::lineTo)
            ++lines;

        lastPoint = { it.x1, it.y1 };
    }

    EXPECT_EQ (moves, 3); // two empty sub-paths that pin the height range, then the curve
    // The curve's first point arrives as a sub-path start, so 500 points show up as 499 lines.
    EXPECT_EQ (1 + lines, Curve::pathPoints);
    EXPECT_FLOAT_EQ (lastPoint.x, 2.0f * 499.0f / 500.0f);
    EXPECT_FLOAT_EQ (lastPoint.y, 0.0f); // heights are drawn as 1 - value; the identity is 1 there

    const auto bounds = path.getBounds();
    EXPECT_FLOAT_EQ (bounds.getY(), 0.0f);
    EXPECT_FLOAT_EQ (bounds.getBottom(), 1.0f);

    // The path is drawn when read: a refresh after a read gives the next read the new shape.
    curve.resetTo (0.25f);
    const auto flat = curve.getCurvePath();
    int flatLines = 0;
    for (juce::Path::Iterator it (flat); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::lineTo)
        {
            ++flatLines;
            EXPECT_FLOAT_EQ (it.y1, 0.75f);
        }
    }
    EXPECT_EQ (1 + flatLines, Curve::pathPoints);
}

TEST (Curve, RescaleStretchesEvaluationAtOnce)
{
    Curve curve;
    // The last node moves from x = 1 to x = 2, so x = 1 is now half way up. No refreshCurve() call
    // is needed here, unlike after editing nodes directly.
    curve.rescale (2.0f);
    EXPECT_FLOAT_EQ (curve.getValueAt (1.0f, false), 0.5f);

    curve.rescale (0.0f); // refused: it would destroy the shape
    EXPECT_FLOAT_EQ (curve.getValueAt (1.0f, false), 0.5f);
    // Node 1 still at x = 2 shows that the refused factor left the nodes alone; multiplying by 0
    // would have put both of them at x = 0.
    EXPECT_FLOAT_EQ (curve.nodes[1]->x, 2.0f);
}

//==============================================================================
TEST (CurveScene, SaveThenLoadRestoresEveryField)
{
    Curve source;
    {
        const juce::ScopedLock sl (source.getLock());
        source.nodes.clear();

        // Every field differs from its neighbours in at least one node, so a swapped or forgotten
        // property shows up. The tuples list x and y before active, whereas the node's own
        // initialiser below starts with active.
        for (auto [x, y, active, cx, cy, type] : { std::tuple { 0.0f, 0.3f, true, 0.2f, 0.9f, 1 },
                                                   std::tuple { 0.4f, 0.7f, false, 0.6f, 0.1f, 0 },
                                                   std::tuple { 1.0f, 0.2f, true, 0.5f, 0.5f, 1 } })
        {
            auto* n = source.nodes.add (new Curve::ControlNode());
            *n = { active, x, y, cx, cy, type };
        }
    }
    source.refreshCurve (0.0f, 1.0f);

    juce::ValueTree tree ("curve");
    // Saving into a used tree must keep unrelated properties but drop old children, including a
    // leftover pt7 that looks like a node. Exactly three children may remain.
    tree.setProperty ("keep", 5, nullptr);
    tree.appendChild (juce::ValueTree ("stale"), nullptr);
    tree.appendChild (nodeTree (7, 0.1f, 0.1f), nullptr);
    source.saveScene (tree);

    EXPECT_EQ ((int) tree["numPts"], 3);
    EXPECT_EQ ((int) tree["keep"], 5);
    ASSERT_EQ (tree.getNumChildren(), 3);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (tree.getChild (i).getType().toString(), "pt" + juce::String (i));

    Curve loaded;
    loaded.loadScene (tree);
    ASSERT_EQ (loaded.nodes.size(), 3);

    for (int i = 0; i < 3; ++i)
    {
        const auto& a = *source.nodes[i];
        const auto& b = *loaded.nodes[i];
        EXPECT_EQ (std::tie (a.active, a.x, a.y, a.curve_x, a.curve_y, a.curveType),
                   std::tie (b.active, b.x, b.y, b.curve_x, b.curve_y, b.curveType));
    }

    for (auto x : { 0.1f, 0.4f, 0.77f })
        EXPECT_FLOAT_EQ (loaded.getValueAt (x, false), source.getValueAt (x, false));
}

TEST (CurveScene, MissingNodeChildIsCreatedAndTheAppendedNodeKeepsItsDefaults)
{
    juce::ValueTree tree ("curve");
    // Three nodes are announced but only two children exist. Loading also writes to the tree it is
    // given, adding the absent pt2.
    tree.setProperty ("numPts", 3, nullptr);
    tree.appendChild (nodeTree (0, 1.0f, 0.2f), nullptr); // unsorted on purpose
    tree.appendChild (nodeTree (1, 0.0f, 0.6f), nullptr);

    Curve curve;
    curve.loadScene (tree);

    EXPECT_TRUE (tree.getChildWithName ("pt2").isValid());
    ASSERT_EQ (curve.nodes.size(), 3);

    // Sorted by the load: (0, 0.6), (0.5, 0.5) from the defaults, (1, 0.2).
    EXPECT_FLOAT_EQ (curve.nodes[0]->x, 0.0f);
    EXPECT_FLOAT_EQ (curve.nodes[1]->x, 0.5f);
    EXPECT_FLOAT_EQ (curve.nodes[1]->y, 0.5f);
    EXPECT_FLOAT_EQ (curve.nodes[2]->x, 1.0f);
    EXPECT_FLOAT_EQ (curve.getValueAt (0.5f, false), 0.5f);
    // Between (0.5, 0.5) and (1, 0.2) the curve falls, so x = 0.9 must read below 0.5; this fails
    // if the nodes stay in the order of the tree.
    EXPECT_LT (curve.getValueAt (0.9f, false), 0.5f);
}

TEST (CurveScene, UnusableNodeCountsLeaveTheIdentity)
{
    // Zero, a negative number, a count far beyond the range of int, and text that converts to 0.
    // None may be used as a number of nodes to create.
    for (const juce::var count : { juce::var (0), juce::var (-4), juce::var (1.0e12), juce::var ("rubbish") })
    {
        Curve curve;
        // Starting from one node at 0.7 makes sure that the identity found afterwards was put
        // there by the load and is not left over.
        setNodes (curve, { { 0.0f, 0.7f } });

        juce::ValueTree tree ("curve");
        tree.setProperty ("numPts", count, nullptr);
        curve.loadScene (tree);

        EXPECT_EQ (curve.nodes.size(), 2) << count.toString();
        expectIdentity (curve);
    }
}

TEST (CurveScene, NonFiniteNodeValuesKeepTheCurrentOnes)
{
    juce::ValueTree tree ("curve");
    tree.setProperty ("numPts", 2, nullptr);
    tree.appendChild (nodeTree (0, std::nanf (""), std::numeric_limits<float>::infinity()), nullptr);
    // 1.0e300 is finite as a double but becomes infinite as a float, so the value has to be judged
    // after narrowing. The bend height then stays at 0.5.
    tree.appendChild (nodeTree (1, 1.0f, 1.0f).setProperty ("curve_y", 1.0e300, nullptr), nullptr);

    Curve curve;
    curve.loadScene (tree);

    EXPECT_FLOAT_EQ (curve.nodes[0]->x, 0.0f);
    EXPECT_FLOAT_EQ (curve.nodes[0]->y, 0.0f);
    EXPECT_FLOAT_EQ (curve.nodes[1]->curve_y, 0.5f);
    expectIdentity (curve);
}

//==============================================================================
// The audio thread evaluates while the message thread swaps between two shapes of different
// node counts (removing and deleting nodes each time). Every value must come from one whole
// version: 0.2 from the first, 0.8 from the second, never a blend of nodes of both.
TEST (CurveConcurrency, EvaluationSeesWholeVersionsWhileNodesAreReplaced)
{
    Curve curve;
    setNodes (curve, { { 0.0f, 0.2f }, { 1.0f, 0.2f } });

    // Failures are counted in an atomic and checked after the join, which keeps the evaluating
    // loop free of test assertions.
    std::atomic<bool> done { false };
    std::atomic<int> mixed { 0 }, evaluations { 0 };

    std::thread audio ([&]
    {
        while (! done)
        {
            for (int i = 0; i < 64; ++i)
            {
                const auto v = curve.getValueAt (static_cast<float> (i) / 64.0f, true);

                // Exact comparison works because both shapes are flat: a segment between equal
                // heights has no rise. A segment joining nodes of both versions would give values
                // between 0.2 and 0.8.
                if (v != 0.2f && v != 0.8f)
                    ++mixed;
            }

            ++evaluations;
        }
    });

    for (int round = 0; round < 2000; ++round)
    {
        if (round % 2 == 0)
            setNodes (curve, { { 0.0f, 0.8f }, { 0.3f, 0.8f }, { 0.6f, 0.8f }, { 1.0f, 0.8f } });
        else
            setNodes (curve, { { 0.0f, 0.2f }, { 1.0f, 0.2f } });
    }

    // Waits for at least ten sweeps of 64 reads, so the test cannot pass merely because the thread
    // started late and evaluated nothing.
    while (evaluations < 10)
        std::this_thread::yield();

    done = true;
    // The thread uses curve and the counters by reference, so it must end before they go out of
    // scope. Joining also makes the count final before it is checked.
    audio.join();

    EXPECT_EQ (mixed.load(), 0);
}

} // namespace curveTest
