#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

/** A viewport onto a vertical list that never shows a row cut by its lower edge: it scrolls
    from one row's top to another's, and within the bounds it is given it takes the height of
    the rows (or the list's trailing margin) that fit wholly from there. The rows are the list's
    visible child components; they may differ in height. A list that fits wholly gets the
    whole bounds and no scroll bar.

    A scroll (wheel, bar or setViewPosition) that ends between two row tops moves on to the
    next top in its direction, so even the smallest step moves by a row.

    Message thread only. Give it its list with setViewedList and its room with
    setAvailableBounds, rather than setViewedComponent and setBounds. */
class WholeRowViewport : public juce::Viewport
{
public:
    WholeRowViewport() = default;

    ~WholeRowViewport() override
    {
        setViewedList (nullptr);
    }

    /** Views this list (not owned; it must outlive its time in the viewport). */
    void setViewedList (juce::Component* list)
    {
        if (auto* old = getViewedComponent())
            old->removeComponentListener (&listWatch);

        // The viewport's own listener comes first, so the list's changes reach fitToRows after
        // the viewport has taken them in.
        setViewedComponent (list, false);

        if (list != nullptr)
            list->addComponentListener (&listWatch);

        fitToRows();
    }

    /** The room the viewport may take in its parent; it takes all of it, less what would show
        a cut row. */
    void setAvailableBounds (juce::Rectangle<int> area)
    {
        available = area;
        fitToRows();
    }

    juce::Rectangle<int> getAvailableBounds() const noexcept { return available; }

    void visibleAreaChanged (const juce::Rectangle<int>&) override
    {
        fitToRows();
    }

private:
    /** Refits when the list or its rows change. */
    struct ListWatch : juce::ComponentListener
    {
        explicit ListWatch (WholeRowViewport& v) : viewport (v) {}
        void componentMovedOrResized (juce::Component&, bool, bool) override { viewport.fitToRows(); }
        void componentChildrenChanged (juce::Component&) override           { viewport.fitToRows(); }
        WholeRowViewport& viewport;
    };

    void fitToRows()
    {
        if (fitting)
            return;

        const juce::ScopedValueSetter<bool> guard (fitting, true);
        auto* list = getViewedComponent();

        if (list == nullptr || list->getHeight() <= available.getHeight())
        {
            setBounds (available);
            shownTop = list != nullptr ? -list->getY() : 0;
            return;
        }

        std::vector<int> tops, bottoms { list->getHeight() };
        for (auto* row : list->getChildren())
        {
            if (row->isVisible() && ! row->getBounds().isEmpty())
            {
                tops.push_back (row->getY());
                bottoms.push_back (row->getBottom());
            }
        }

        // Where the list stands is read from the list: a move of it may reach here before the
        // viewport has taken it in.
        std::sort (tops.begin(), tops.end());
        const auto top = snappedTop (tops, -list->getY());

        // The lowest edge that still fits below the top; with none (a row taller than the
        // room), the whole room.
        auto height = 0;
        for (const auto bottom : bottoms)
            if (bottom > top && bottom - top <= available.getHeight())
                height = std::max (height, bottom - top);

        setBounds (available.withHeight (height > 0 ? height : available.getHeight()));
        // Moved by hand rather than by setViewPosition, which would also bring back a list that
        // its owner set in from the left.
        list->setTopLeftPosition (list->getX(), -top);
        shownTop = -list->getY();
    }

    /** The row top that a scroll to y lands on: y itself, else the next top in the scroll's
        direction (the nearest there is when none lies that way). */
    int snappedTop (const std::vector<int>& tops, int y) const
    {
        if (tops.empty() || std::binary_search (tops.begin(), tops.end(), y))
            return y;

        const auto next = std::lower_bound (tops.begin(), tops.end(), y);
        if (next == tops.begin())
            return *next;
        if (next == tops.end())
            return tops.back();

        return y > shownTop ? *next : *std::prev (next);
    }

    ListWatch listWatch { *this };
    juce::Rectangle<int> available;
    int shownTop = 0;
    bool fitting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WholeRowViewport)
};
