#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <vector>

/** An editable function of one variable made of control nodes sorted by x. Between two
    neighbouring nodes the segment is a straight line or a quadratic bend whose height the
    starting node sets.

    Two views of the nodes exist on purpose:
    - `nodes`, the editing model. The editor, scene loads and `resetTo` change it under the
      curve's lock (the array's own lock) and then call `refreshCurve`.
    - a sorted copy that `refreshCurve` (and `rescale`) publish for evaluation. The audio
      thread evaluates that copy under a spin lock that writers hold only to swap it in, so an
      edit can neither be half-seen nor free a node that an evaluation is still reading, and
      the audio thread never waits for a load or a path rebuild. */
class Curve : public juce::ChangeBroadcaster
{
public:
    struct ControlNode
    {
        bool active = false;    // stored with the node; no evaluation depends on it
        float x = 0.5f;
        float y = 0.5f;
        float curve_x = 0.5f;   // where the editor draws the bend handle inside the segment
        float curve_y = 0.5f;   // bend height of the segment starting here; 0.5 is straight
        int curveType = bend;

        enum SegmentType : int
        {
            straight = 0,
            bend = 1
        };

        /** Reads the six properties; a missing or non-finite one keeps the current value. */
        void loadScene (const juce::ValueTree& tree);
        void saveScene (juce::ValueTree& tree) const;
    };

    struct ControlPtSorter
    {
        static int compareElements (const ControlNode* a, const ControlNode* b) noexcept;
    };

    /** Scenes claiming more nodes than this are refused (the curve becomes the identity). */
    static constexpr int maxNodes = 1024;
    static constexpr int pathPoints = 500;

    /** The identity line from (0, 0) to (1, 1). */
    Curve();
    ~Curve() override;

    /** Value at x of the last published curve; stores x in `lastX` when record is true.
        Audio thread safe: no allocation, only a briefly held spin lock. */
    float getValueAt (float x, bool record) noexcept;

    /** What one evaluation gave: its x, its value and the publication it read. */
    struct Reading
    {
        juce::uint32 publication = 0;   // 0: nothing read yet
        float x = 0.0f, value = 0.0f;
    };

    /** getValueAt, given again from last without evaluating while x (bit for bit) and the
        published curve are the ones last was read with; otherwise evaluated and kept in last.
        A voice reads the same note value every block, so most calls evaluate nothing. Audio
        thread safe as getValueAt is. */
    float getValueAt (float x, bool record, Reading& last) noexcept;

    /** Slope of the normalised segment shape at x (0 outside the nodes), signed by the
        segment's rise; a straight segment has slope ±1 like a bend of height 0.5. */
    float getDerivativeAt (float x) const noexcept;

    /** Sorts the nodes, publishes them for evaluation, makes the display path the one over
        the x range [from, to) and broadcasts a change. With no nodes it only clears the path and
        evaluation keeps the last published curve. The path itself is drawn when a view first
        reads it (getCurvePath): a modulator nobody shows never holds one. */
    void refreshCurve (float from, float to);

    void loadScene (juce::ValueTree tree);
    void saveScene (juce::ValueTree tree) const;

    /** Leaves a single node at (0, y): the constant y. */
    void resetTo (float y);

    /** Stretches every node's x by newLength / the previous length. Takes effect for
        evaluation at once; it neither sorts the model, rebuilds the path nor broadcasts. */
    void rescale (float newLength);

    /** A copy of the display path, drawn now if the last refresh was not drawn yet; taken
        under the curve's lock because a scene load on the load/save thread may be refreshing
        it. Not on the audio thread. */
    juce::Path getCurvePath() const;

    const juce::CriticalSection& getLock() const noexcept { return nodes.getLock(); }

    /** The editing model; change it only under getLock(), then call refreshCurve. */
    juce::OwnedArray<ControlNode, juce::CriticalSection> nodes;

    /** Where the last recording evaluation was made: the modulators' play position. */
    std::atomic<float> lastX { 0.0f };

private:
    using Shape = std::vector<ControlNode>;

    void setToIdentity();
    Shape copySortedNodes() const;
    void publish (Shape sorted);
    void drawPath() const;

    /** What the display path is drawn from: the shape and range of the last refresh (an
        empty shape draws only the two sub-paths that pin the height range). */
    struct PathSource
    {
        Shape shape;
        float from = 0.0f, to = 1.0f;
        bool drawn = false;
    };

    ControlPtSorter sorter;
    mutable PathSource pathSource;   // guarded by the curve's lock
    mutable juce::Path curvePath;    // guarded by the curve's lock
    float length = 1.0f;   // guarded by the curve's lock

    Shape published;       // never empty, sorted by x
    mutable juce::SpinLock publishedLock;

    // Which publication `published` is: unique across every curve of the process (a count
    // shared by all), so a Reading can never match another curve's, nor an older shape.
    std::atomic<juce::uint32> publication { 0 };
    static std::atomic<juce::uint32> publications;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Curve)
};
