#pragma once

#include "framework/ModSlotList.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** What the modulator toolbar and the modulation panel share about their strip of slot tiles:
    "<" and ">" page through the tiles while not all of them fit, "+" adds an empty slot after
    the last tile shown, and the tiles are kept in the order of the processor's slots.

    Message thread only. The strip owns the pager and the tiles, adds the buttons as its
    children and lays them out through layOut; the processor outlives both. */
class ModTilePager
{
public:
    /** Where a strip lays its tiles out: a row `width` wide from `x`, showing `shown` tiles at
        a time. "<" takes `prevStep` pixels at the row's start, ">" stands `nextInset` pixels
        before its end. */
    struct Geometry
    {
        float x = 0.0f, width = 0.0f;
        int shown = 0;
        float prevStep = 0.0f, nextInset = 0.0f;
        int buttonHeight = 0, tileHeight = 0, addHeight = 0;
    };

    /** Pages by one tile (forward while five or more slots lie ahead) and calls relayout;
        "+" adds an empty slot and calls added with its index. */
    void wire (InternalPlugin& processor, std::function<void()> relayout, std::function<void (int newSlot)> added);

    /** Shows the tiles from firstVisible on that fit, the page buttons while not all fit (and
        every tile from the first when all do) and "+" right of the last tile shown unless ">"
        takes its place. */
    template <typename Tiles>
    void layOut (const Geometry& geometry, const Tiles& tiles)
    {
        const auto pitch = layOutButtons (geometry, tiles.size());

        juce::Component* lastTile = nullptr;
        for (int i = 0; i < tiles.size(); ++i)
        {
            const auto shown = i >= firstVisible && i < firstVisible + geometry.shown;
            tiles[i]->setVisible (shown);
            if (shown)
            {
                tiles[i]->setBounds ((int) (rowStart + (float) (i - firstVisible) * pitch), 0, (int) (pitch - 1.0f),
                                     geometry.tileHeight);
                lastTile = tiles[i];
            }
        }

        addButton.setBounds (lastTile != nullptr ? lastTile->getRight() + 2 : 2, 0, 20, geometry.addHeight);
    }

    /** Puts the strip's tiles in the order of the slots, matched by modulator: `insert` makes
        the tile of a modulator that has none at an index, `move` moves one from an index to
        another and `removeLast` drops the last tile while there are more tiles than slots.
        Then every tile is a child of the strip, in its modulator's colour, and a click on it
        calls `select` with its index. */
    template <typename Tiles>
    static void matchToSlots (juce::Component& strip, const std::vector<ModSlotList::Slot>& slots, const Tiles& tiles,
                              const std::function<void (int index, AutoMod::Ptr)>& insert,
                              const std::function<void (int from, int to)>& move,
                              const std::function<void()>& removeLast,
                              const std::function<void (int index)>& select)
    {
        const auto count = (int) slots.size();
        for (int i = 0; i < count; ++i)
        {
            const auto& mod = slots[(size_t) i].mod;
            int found = -1;
            for (int j = 0; j < tiles.size() && found < 0; ++j)
                if (tiles[j]->mod == mod)
                    found = j;

            if (found < 0)
                insert (i, mod);
            else if (found != i)
                move (found, i);
        }

        while (tiles.size() > count)
            removeLast();

        for (int j = 0; j < tiles.size(); ++j)
        {
            auto* tile = tiles[j];
            if (tile->getParentComponent() != &strip)
                strip.addAndMakeVisible (tile);
            if (const auto& mod = slots[(size_t) j].mod)
                tile->setColour (juce::TextButton::buttonColourId, mod->colour);
            tile->onClick = [select, j] { select (j); };
        }
    }

    juce::TextButton nextButton { ">" }, prevButton { "<" }, addButton { "+" };
    int firstVisible = 0;

private:
    /** Places "<" and ">", sets rowStart and returns the tiles' pitch. */
    float layOutButtons (const Geometry& geometry, int tileCount);

    float rowStart = 0.0f;
};
