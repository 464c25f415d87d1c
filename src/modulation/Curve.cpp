#include "Curve.h"

#include "framework/TreeValues.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    const juce::Identifier numPtsId { "numPts" };
    const juce::Identifier xId { "x" };
    const juce::Identifier yId { "y" };
    const juce::Identifier activeId { "active" };
    const juce::Identifier curveXId { "curve_x" };
    const juce::Identifier curveYId { "curve_y" };
    const juce::Identifier curveTypeId { "curveType" };

    juce::String nodeChildName (int index)
    {
        return "pt" + juce::String (index);
    }


    int readInt (const juce::ValueTree& tree, const juce::Identifier& key, int current)
    {
        if (const auto* value = tree.getPropertyPointer (key))
        {
            const auto read = static_cast<double> (*value);

            if (read >= std::numeric_limits<int>::min() && read <= std::numeric_limits<int>::max())
                return static_cast<int> (read);
        }

        return current;
    }

    using Node = Curve::ControlNode;
    using NodeList = std::vector<Node>;

    float segmentValue (const Node& lo, const Node& hi, float x) noexcept
    {
        const auto t = (x - lo.x) / (hi.x - lo.x);
        const auto dy = hi.y - lo.y;

        switch (lo.curveType)
        {
            case Node::straight:
                return lo.y + t * dy;

            case Node::bend:
            {
                // Quadratic Bezier from 0 to 1 whose middle control point has height curve_y.
                const auto tc = juce::jlimit (0.0f, 1.0f, t);
                const auto c = lo.curve_y;
                return lo.y + dy * (tc * tc + 2.0f * c * (tc - tc * tc));
            }

            default:
                return 1.0f;
        }
    }

    float segmentSlope (const Node& lo, const Node& hi, float x) noexcept
    {
        const auto t = (x - lo.x) / (hi.x - lo.x);
        const auto sign = hi.y < lo.y ? -1.0f : 1.0f;

        switch (lo.curveType)
        {
            case Node::straight:
                return sign;

            case Node::bend:
            {
                const auto c = lo.curve_y;
                return sign * (2.0f * t + 2.0f * c - 4.0f * c * t);
            }

            default:
                return 1.0f;
        }
    }

    /** The segment around x, for x strictly between the first and the last node's x.
        Returns the index of its end node: the first node whose x lies above x. */
    size_t findSegmentEnd (const NodeList& shape, float x) noexcept
    {
        const auto end = std::upper_bound (shape.begin(), shape.end(), x,
                                           [] (float value, const Node& node) { return value < node.x; });

        // The bounds hold for any sorted shape; the clamp keeps a corrupt one in range.
        const auto index = static_cast<size_t> (std::distance (shape.begin(), end));
        return juce::jlimit<size_t> (1, shape.size() - 1, index);
    }

    bool sameBits (float a, float b) noexcept
    {
        return std::memcmp (&a, &b, sizeof (float)) == 0;
    }

    float valueAt (const NodeList& shape, float x) noexcept
    {
        const auto& first = shape.front();
        const auto& last = shape.back();

        if (! (x > first.x)) // also catches NaN
            return first.y;

        if (x >= last.x)
            return last.y;

        const auto hi = findSegmentEnd (shape, x);
        return segmentValue (shape[hi - 1], shape[hi], x);
    }
}

std::atomic<juce::uint32> Curve::publications { 0 };

//==============================================================================
void Curve::ControlNode::loadScene (const juce::ValueTree& tree)
{
    x = readFiniteFloat (tree, xId, x);
    y = readFiniteFloat (tree, yId, y);
    active = tree.getProperty (activeId, active);
    curve_x = readFiniteFloat (tree, curveXId, curve_x);
    curve_y = readFiniteFloat (tree, curveYId, curve_y);
    curveType = readInt (tree, curveTypeId, curveType);
}

void Curve::ControlNode::saveScene (juce::ValueTree& tree) const
{
    tree.setProperty (xId, static_cast<double> (x), nullptr);
    tree.setProperty (yId, static_cast<double> (y), nullptr);
    tree.setProperty (activeId, active, nullptr);
    tree.setProperty (curveXId, static_cast<double> (curve_x), nullptr);
    tree.setProperty (curveYId, static_cast<double> (curve_y), nullptr);
    tree.setProperty (curveTypeId, curveType, nullptr);
}

int Curve::ControlPtSorter::compareElements (const ControlNode* a, const ControlNode* b) noexcept
{
    if (a->x < b->x)
        return -1;

    return b->x < a->x ? 1 : 0;
}

//==============================================================================
Curve::Curve()
{
    setToIdentity();
    refreshCurve (0.0f, 1.0f);
}

Curve::~Curve() = default;

void Curve::setToIdentity()
{
    const juce::ScopedLock sl (getLock());
    nodes.clear();

    auto* start = nodes.add (new ControlNode());
    start->x = 0.0f;
    start->y = 0.0f;

    auto* end = nodes.add (new ControlNode());
    end->x = 1.0f;
    end->y = 1.0f;
}

float Curve::getValueAt (float x, bool record) noexcept
{
    if (record)
        lastX.store (x, std::memory_order_relaxed);

    const juce::SpinLock::ScopedLockType sl (publishedLock);
    return valueAt (published, x);
}

float Curve::getValueAt (float x, bool record, Reading& last) noexcept
{
    if (record)
        lastX.store (x, std::memory_order_relaxed);

    // The publication is written with the shape under the lock, so one seen here was
    // published along with the shape `last` was read from, if their stamps agree.
    if (last.publication != 0 && last.publication == publication.load (std::memory_order_acquire)
         && sameBits (last.x, x))
        return last.value;

    const juce::SpinLock::ScopedLockType sl (publishedLock);
    last = { publication.load (std::memory_order_relaxed), x, valueAt (published, x) };
    return last.value;
}

float Curve::getDerivativeAt (float x) const noexcept
{
    const juce::SpinLock::ScopedLockType sl (publishedLock);

    if (! (x > published.front().x) || x >= published.back().x)
        return 0.0f;

    const auto hi = findSegmentEnd (published, x);
    return segmentSlope (published[hi - 1], published[hi], x);
}

Curve::Shape Curve::copySortedNodes() const
{
    const juce::ScopedLock sl (getLock());

    NodeList shape;
    shape.reserve (static_cast<size_t> (nodes.size()));

    for (const auto* node : nodes)
        shape.push_back (*node);

    std::stable_sort (shape.begin(), shape.end(),
                      [] (const ControlNode& a, const ControlNode& b) { return a.x < b.x; });
    return shape;
}

void Curve::publish (NodeList sorted)
{
    jassert (! sorted.empty());

    {
        const juce::SpinLock::ScopedLockType sl (publishedLock);
        published.swap (sorted);

        // Never 0, which no Reading has read from.
        auto next = ++publications;
        if (next == 0)
            next = ++publications;

        publication.store (next, std::memory_order_release);
    }

    // `sorted` now holds the previous version and is freed here, outside the spin lock.
}

void Curve::drawPath() const
{
    const auto& [shape, from, to, drawn] = pathSource;

    // Two empty sub-paths keep the path's bounds spanning heights 0 to 1 whatever the shape.
    curvePath.clear();
    curvePath.startNewSubPath (from, 0.0f);
    curvePath.startNewSubPath (from, 1.0f);

    if (shape.empty())
        return;

    const auto step = (to - from) / static_cast<float> (pathPoints);

    curvePath.startNewSubPath (from, 1.0f - valueAt (shape, from));

    for (int i = 1; i < pathPoints; ++i)
    {
        const auto x = from + step * static_cast<float> (i);
        curvePath.lineTo (x, 1.0f - valueAt (shape, x));
    }
}

void Curve::refreshCurve (float from, float to)
{
    const juce::ScopedLock sl (getLock());

    pathSource = { {}, from, to, false };

    if (nodes.isEmpty())
        return;

    nodes.sort (sorter, true);

    auto shape = copySortedNodes();
    pathSource.shape = shape;
    publish (std::move (shape));

    sendChangeMessage();
}

juce::Path Curve::getCurvePath() const
{
    const juce::ScopedLock sl (getLock());

    if (! pathSource.drawn)
    {
        drawPath();
        pathSource.drawn = true;
    }

    return curvePath;
}

//==============================================================================
void Curve::loadScene (juce::ValueTree tree)
{
    const juce::ScopedLock sl (getLock());

    // Read as a double so that a huge stored count cannot overflow the int conversion.
    const double requested = tree.getProperty (numPtsId, nodes.size());

    if (! (requested >= 1.0 && requested <= maxNodes))
    {
        // An empty curve has no value and a giant one is an attack on memory: such a scene
        // carries no usable shape, so the curve falls back to its initial identity line.
        setToIdentity();
        refreshCurve (0.0f, 1.0f);
        return;
    }

    const auto count = static_cast<int> (requested);

    while (nodes.size() < count)
        nodes.add (new ControlNode());

    while (nodes.size() > count)
        nodes.removeLast();

    for (int i = 0; i < count; ++i)
        nodes.getUnchecked (i)->loadScene (tree.getOrCreateChildWithName (nodeChildName (i), nullptr));

    refreshCurve (0.0f, 1.0f);
}

void Curve::saveScene (juce::ValueTree tree) const
{
    const juce::ScopedLock sl (getLock());

    tree.removeAllChildren (nullptr);
    tree.setProperty (numPtsId, nodes.size(), nullptr);

    for (int i = 0; i < nodes.size(); ++i)
    {
        auto child = tree.getOrCreateChildWithName (nodeChildName (i), nullptr);
        nodes.getUnchecked (i)->saveScene (child);
    }
}

void Curve::resetTo (float y)
{
    const juce::ScopedLock sl (getLock());

    while (nodes.size() > 1)
        nodes.removeLast();

    if (nodes.isEmpty())
        nodes.add (new ControlNode());

    auto* node = nodes.getUnchecked (0);
    node->x = 0.0f;
    node->y = y;

    refreshCurve (0.0f, 1.0f);
}

void Curve::rescale (float newLength)
{
    const juce::ScopedLock sl (getLock());

    // A length of zero (or worse) would collapse every node onto x 0 for good and make the
    // next rescale divide by zero.
    if (! (newLength > 0.0f) || ! std::isfinite (newLength) || newLength == length)
        return;

    const auto factor = newLength / length;

    for (auto* node : nodes)
        node->x *= factor;

    length = newLength;

    if (! nodes.isEmpty())
        publish (copySortedNodes());
}
