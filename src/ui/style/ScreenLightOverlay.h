#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A view's screen light (ScreenLight's sheen and edges) kept as a picture. Lighting a view
    fills it with a radial gradient, which costs as much as painting the view itself; the light
    changes only when the view moves on the screen, changes size or takes other colours, so the
    picture is drawn again only then and laid over the view on every other paint. Without a
    display there is no light and nothing is drawn. Message thread. */
class ScreenLightOverlay
{
public:
    /** Which of the two lies on top. */
    enum class Order { edgesOverSheen, sheenOverEdges };

    /** Lays the light of `view`, as it stands on the screen now, over g from its origin. */
    void paint (juce::Graphics& g, const juce::Component& view, juce::Colour sheenBase, juce::Colour edge,
                Order order = Order::edgesOverSheen);

private:
    juce::Image picture;
    juce::Rectangle<int> litFrom;
    juce::Colour litSheen, litEdge;
    Order litOrder = Order::edgesOverSheen;
    bool lit = false;
};
