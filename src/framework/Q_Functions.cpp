/*
 * Snaps beat values and pitches to musical grids and builds the menus that offer those grids.
 * Beats are snapped by magnitude, with the sign put back last; pitches go up to a note found in
 * the scale's bit mask. Neither keeps state between calls. Menu ids are a base plus the value, so
 * taking the base off a chosen id gives the value to snap with.
 */
#include "Q_Functions.h"

#include <cmath>

namespace MusicalScales
{

const std::array<Entry, 18>& getAll() noexcept
{
    // Bit n stands for the note n semitones above the key: 2741 has bits 0, 2, 4, 5, 7, 9 and 11.
    static const std::array<Entry, 18> scales {{
        { "none", 1 },          { "semis", 4095 },      { "major", 2741 },      { "minor", 1453 },
        { "maj pent", 661 },    { "min pent", 1193 },   { "maj blue", 669 },    { "min blue", 1257 },
        { "spanish", 1459 },    { "gypsy", 2483 },      { "mixolydian", 1717 }, { "dorian", 1709 },
        { "phrygian", 1451 },   { "locrian", 2773 },    { "whole tone", 1365 }, { "diminished", 2925 },
        { "half Dim", 1755 },   { "Mel Minor Asc", 2733 },
    }};
    return scales;
}

} // namespace MusicalScales

namespace Q_Functions
{

namespace
{
    double roundHalfAway (double v) noexcept { return std::round (v); }
}

double Quantize (double x, BeatQuantizations::Beat b) noexcept
{
    auto m = std::abs (x);
    if (m < 0.00390625)
        m = 0.0;

    // P is the nearest power of two by logarithm; Q doubles it once m passes 1.1 P. For 2.5, P is
    // 2 and Q is 4, so dotted gives 3. Zero must not reach log2.
    const auto P = m == 0.0 ? 0.0 : std::pow (2.0, roundHalfAway (std::log2 (m)));
    const auto Q = (1.1 * P < m) ? 2.0 * P : P;

    double r = m;

    switch (b)
    {
        case 2:  r = 0.75 * Q; break;
        case 3:  r = P; break;
        case 4:  r = 2.0 * Q / 3.0; break;
        case 5:
        {
            // A nonzero m lies between about 0.55 F and 1.1 F: 1.5 gives F = 2 and stays 1.5.
            const auto F = (1.1 * P <= m) ? 2.0 * P : P;
            if (m <= 0.52 * F)      r = m;
            else if (m <= 0.68 * F) r = 2.0 * F / 3.0;
            else if (m <= 0.8 * F)  r = 0.75 * F;
            else                    r = F;
            break;
        }
        case 6:
        case 9:  r = roundHalfAway (m); break;
        case 7:
        {
            // Goes to the next even number above the truncated value: 3.7 gives 4, but 4 gives 6.
            const auto t = (long long) m;
            r = (double) (t - (t % 2) + 2);
            break;
        }
        case 8:
        {
            const auto t = (long long) m;
            const auto u = (long long) (m - 1.0);
            r = (double) (t - (u % 2) + 1);
            break;
        }
        case 10:
        {
            // Below 1 the reciprocal is rounded, so 0.3 becomes 1/3; zero passes through infinity
            // back to 0.
            const auto mf = (float) m;
            r = mf > 1.0f ? (double) std::round (mf)
                          : (double) (1.0f / std::round (1.0f / mf));
            break;
        }
        case 11:
        {
            const auto t = (long long) m;
            r = (double) ((t / 5) * 5 + 1);
            break;
        }
        default: break;
    }

    return x < 0.0 ? -r : r;
}

float snapToScale (float x, MusicalScales::Scale s, int key) noexcept
{
    if (s < 2)
        return x;

    auto o = key;
    while ((float) o > x)
        o -= 12;

    const auto t = (int) x;
    const auto c = ((t - o) % 12 + 12) % 12;

    // Bits above 11 count as pitch classes too, so a set without low bits lifts the value
    // by more than an octave rather than being ignored.
    int lowest = -1, h = -1;
    for (int pc = 0; pc < 31; ++pc)
    {
        if ((s >> pc) & 1)
        {
            if (lowest < 0)
                lowest = pc;
            if (pc >= c && h < 0)
                h = pc;
        }
    }

    // With no note from c upwards, the lowest one an octave higher is taken: scale 1193, key 0 and
    // x = 71 give c = 11, h = 12 and 72.
    if (h < 0)
        h = lowest + 12;

    return (float) (t + h - c);
}

juce::PopupMenu getMenu (int current, bool scales)
{
    juce::PopupMenu menu;

    if (scales)
    {
        for (auto& e : MusicalScales::getAll())
            menu.addItem (MusicalScales::menuIdBase + e.value, e.name, true, current == e.value);
        return menu;
    }

    menu.addItem (BeatQuantizations::menuIdBase + 0, "none", true, current <= 0);
    const std::pair<int, const char*> grids[] = { { 2, "dotted" }, { 3, "straight" }, { 4, "triplets" },
                                                  { 5, "common" }, { 6, "all ints" } };
    for (auto& [value, name] : grids)
        menu.addItem (BeatQuantizations::menuIdBase + value, name, true, current == value);

    return menu;
}

} // namespace Q_Functions
