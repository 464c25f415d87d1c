#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Musical scales for pitch quantisation: bits 0 to 11 are the pitch classes relative to
    the key. 0 and 1 mean no quantisation; 1 is what a new value holds. */
namespace MusicalScales
{
    using Scale = int;

    constexpr Scale none = 1;

    struct Entry
    {
        const char* name;
        Scale value;
    };

    /** The scales in menu order. "locrian" keeps the value stored by earlier versions. */
    const std::array<Entry, 18>& getAll() noexcept;

    constexpr int menuIdBase = 40000;
}

/** Beat grids for values measured in measures. 0 is off; 2 to 6 are offered in menus,
    7 to 11 are integer grids read from stored scenes. */
namespace BeatQuantizations
{
    using Beat = int;

    enum : Beat
    {
        off = 0,
        dotted = 2,
        straight = 3,
        triplets = 4,
        common = 5,
        allInts = 6
    };

    constexpr int menuIdBase = 50000;
}

/** The key menu of pitch-quantised values uses 60000 + key (0 to 11). */
namespace QuantKeys
{
    constexpr int menuIdBase = 60000;
}

namespace Q_Functions
{
    /** x snapped to beat grid b, keeping its sign. */
    double Quantize (double x, BeatQuantizations::Beat b) noexcept;

    /** x snapped up to the nearest note of scale s (from the truncated value) relative to key. */
    float snapToScale (float x, MusicalScales::Scale s, int key) noexcept;

    /** The scale menu (scales true) or the beat-grid menu, with the current choice ticked. */
    juce::PopupMenu getMenu (int current, bool scales);
}
