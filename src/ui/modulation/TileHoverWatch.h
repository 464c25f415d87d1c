#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Tells a modulator tile when the pointer enters or leaves it or any component inside it, so
    that its buttons hide even when the pointer leaves through one of its children (which the
    tile itself would not hear of). Listens to the tile and its nested children only, never to
    the whole desktop.

    Message thread only. A member of the tile it watches, made after the tile's children. */
class TileHoverWatch : private juce::MouseListener
{
public:
    TileHoverWatch (juce::Component& watchedTile, std::function<void()> hoverChanged)
        : tile (watchedTile), onChange (std::move (hoverChanged))
    {
        tile.addMouseListener (this, true);
    }

    ~TileHoverWatch() override { tile.removeMouseListener (this); }

private:
    void mouseEnter (const juce::MouseEvent&) override { onChange(); }
    void mouseExit (const juce::MouseEvent&) override  { onChange(); }

    juce::Component& tile;
    std::function<void()> onChange;

    JUCE_DECLARE_NON_COPYABLE (TileHoverWatch)
};
