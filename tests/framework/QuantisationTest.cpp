/*
 * Checks how beat positions snap to grids and pitches to scales, and that the menus offering both
 * tick the right entry and use separate id ranges. A scale is a number with one bit for each pitch
 * class above the key, and the menu ids carry that number, or the grid's, on top of a base.
 */
#include "framework/Q_Functions.h"

#include <gtest/gtest.h>

namespace quantisationTest
{
TEST (Quantize, BeatGrids)
{
    // Grid 10 gives the third in single precision, which is about 1e-8 off the double one and so
    // outside the tolerance of 1e-9. Grids 1 and 42 return the value unchanged.
    const struct { double x; int grid; double expected; } cases[] = {
        { 0.3, 3, 0.25 },   { 0.3, 2, 0.375 },      { 0.3, 4, 1.0 / 3.0 }, { 0.3, 5, 1.0 / 3.0 },
        { -0.3, 3, -0.25 }, { 0.003, 2, 0.0 },      { 0.003, 5, 0.0 },
        { 3.2, 7, 4.0 },    { 4.2, 7, 6.0 },        { 3.2, 8, 4.0 },       { 4.2, 8, 4.0 }, { 0.5, 8, 1.0 },
        { 7.3, 11, 6.0 },   { 0.3, 10, (double) (1.0f / 3.0f) }, { 2.6, 10, 3.0 },
        { 2.5, 6, 3.0 },    { 1.7, 1, 1.7 },        { -1.7, 42, -1.7 },
    };

    for (auto& c : cases)
        EXPECT_NEAR (Q_Functions::Quantize (c.x, c.grid), c.expected, 1e-9) << c.x << " grid " << c.grid;
}

TEST (Quantize, ScaleSnappingGoesUpFromTheTruncatedValue)
{
    // Bit n stands for n semitones above the key: 2741 has bits 0, 2, 4, 5, 7, 9 and 11 set. With
    // key 2, 5.6 is cut to 5, which is 3 above the key and not in the scale, so the result is 6.
    const auto major = 2741, semis = 4095, minPent = 1193;
    const struct { float x; int scale, key; float expected; } cases[] = {
        { 5.9f, semis, 0, 5.0f },   { -0.5f, semis, 0, 0.0f },
        { 5.6f, major, 2, 6.0f },   { 13.2f, major, 0, 14.0f }, { 11.9f, major, 0, 11.0f },
        { 11.2f, minPent, 0, 12.0f },
        { 0.0f, 4096, 0, 12.0f },   // a set with no pitch class below 12 lifts by an octave
    };

    for (auto& c : cases)
        EXPECT_EQ (Q_Functions::snapToScale (c.x, c.scale, c.key), c.expected) << c.x << " scale " << c.scale << " key " << c.key;
}

namespace
{
    juce::StringArray tickedItems (juce::PopupMenu menu)
    {
        juce::StringArray ticked;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().isTicked)
                ticked.add (it.getItem().text);
        return ticked;
    }
}

TEST (Quantize, MenusTickTheCurrentChoiceAndUseTheIdSpaces)
{
    EXPECT_EQ (tickedItems (Q_Functions::getMenu (669, true)), juce::StringArray ("maj blue"));
    EXPECT_EQ (tickedItems (Q_Functions::getMenu (1257, true)), juce::StringArray ("min blue"));
    EXPECT_EQ (tickedItems (Q_Functions::getMenu (0, false)), juce::StringArray ("none"));
    EXPECT_EQ (tickedItems (Q_Functions::getMenu (-1, false)), juce::StringArray ("none"));
    EXPECT_EQ (tickedItems (Q_Functions::getMenu (6, false)), juce::StringArray ("all ints"));

    juce::Array<int> ids;
    const auto scales = Q_Functions::getMenu (1, true);
    for (juce::PopupMenu::MenuItemIterator it (scales); it.next();)
        ids.add (it.getItem().itemID);
    EXPECT_EQ (ids.size(), 18);
    // 40000 plus the scale's number: 1 here, and 2741, the major scale, two entries on.
    EXPECT_EQ (ids[0], 40001);
    EXPECT_EQ (ids[2], 42741);

    ids.clear();
    const auto grids = Q_Functions::getMenu (0, false);
    for (juce::PopupMenu::MenuItemIterator it (grids); it.next();)
        ids.add (it.getItem().itemID);
    // 50000 plus the grid's number; grid 1 is not offered.
    EXPECT_EQ (ids, juce::Array<int> ({ 50000, 50002, 50003, 50004, 50005, 50006 }));
}

} // namespace quantisationTest
