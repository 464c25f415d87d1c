/*
 * Builds the vector icons of the style sheet from lines, arcs and simple shapes, without loading
 * an image or a font. Small local helpers either add a shape to a path or give a drawable its path
 * and its look, and `buildIcons` strings them together. It reuses one scratch path: clear it,
 * draw, hand it to one or several drawables, sometimes transform or extend it and hand it on. This
 * works because a drawable keeps its own copy of the path, but it makes the order within such a
 * group matter. Some icons take palette colours and one reads a published colour id, so both must
 * be up to date before a rebuild; the others have fixed colours.
 */
#include "StyleSheet.h"

// The icons are built in code rather than loaded, so that those drawn in palette colours
// follow every change of the seed. Each is drawn in its own small box; views scale it.

namespace
{
    using juce::Colour;
    namespace Colours = juce::Colours;
    using juce::FillType;
    using juce::Line;
    using juce::Path;

    // A drawable path fills with black unless told otherwise, so outline icons have to ask for an
    // invisible fill.
    const FillType noFill { Colours::transparentBlack };

    /** Path, stroke, thickness and fill: the full look of most icons. */
    void setIcon (juce::DrawablePath& icon, const Path& path, const FillType& stroke, float thickness, const FillType& fill)
    {
        icon.setPath (path);
        icon.setStrokeFill (stroke);
        icon.setStrokeThickness (thickness);
        icon.setFill (fill);
    }

    /** Line pictures whose fill is left at the drawable's default. */
    void setStroked (juce::DrawablePath& icon, const Path& path, const FillType& stroke, float thickness)
    {
        icon.setPath (path);
        icon.setStrokeFill (stroke);
        icon.setStrokeThickness (thickness);
    }

    /** Solid pictograms: no stroke thickness, so only the fill shows. */
    void setSolid (juce::DrawablePath& icon, const Path& path, const FillType& stroke, const FillType& fill)
    {
        icon.setPath (path);
        icon.setStrokeFill (stroke);
        icon.setFill (fill);
    }

    // Starts a new sub-path and leaves it open, so repeated calls collect separate strokes in one
    // path. The first point is read without a test: the list must hold at least one.
    void addPolyline (Path& p, std::initializer_list<juce::Point<float>> points)
    {
        auto it = points.begin();
        p.startNewSubPath (*it);

        while (++it != points.end())
            p.lineTo (*it);
    }

    void addPolygon (Path& p, std::initializer_list<juce::Point<float>> points)
    {
        addPolyline (p, points);
        // Closing joins the last point to the first with a proper corner, where a line drawn back
        // to the start would leave two loose stroke ends.
        p.closeSubPath();
    }

    void addCross (Path& p, float size)
    {
        addPolyline (p, { { 0.0f, 0.0f }, { size, size } });
        addPolyline (p, { { size, 0.0f }, { 0.0f, size } });
    }

    void addFolder (Path& p)
    {
        // Fills a box 20 wide from y = 2 to y = 16; the tab is the raised part on the left, and
        // the body below it starts at y = 4.
        addPolygon (p, { { 0.0f, 2.0f }, { 7.0f, 2.0f }, { 9.0f, 4.0f }, { 20.0f, 4.0f }, { 20.0f, 16.0f }, { 0.0f, 16.0f } });
    }

    void addTray (Path& p, bool arrowUp)
    {
        addPolyline (p, { { 0.0f, 7.0f }, { 0.0f, 10.0f }, { 10.0f, 10.0f }, { 10.0f, 7.0f } });
        // The arrow points from the line's first end to its second, so swapping the ends turns it
        // over while the tray stays the same. The numbers after the line are shaft thickness, head
        // width and head length.
        p.addArrow (arrowUp ? Line<float> (5.0f, 7.0f, 5.0f, 0.0f) : Line<float> (5.0f, 0.0f, 5.0f, 7.0f), 1.0f, 2.0f, 1.5f);
    }

    void addMute (Path& p)
    {
        p.addEllipse (0.0f, 0.0f, 20.0f, 20.0f);
        addPolyline (p, { { 5.0f, 15.0f }, { 15.0f, 5.0f } });
    }

    void addMagnifier (Path& p)
    {
        p.addEllipse (0.0f, 0.0f, 10.0f, 10.0f);
        // The handle starts on the rim: (8.5, 8.5) is 4.95 from the lens centre at (5, 5), whose
        // radius is 5.
        addPolyline (p, { { 8.5f, 8.5f }, { 15.0f, 15.0f } });
    }

    /** Mirrors a drawing left to right inside a box `width` wide: a vertical flip followed by a
        half turn about the top edge's middle. */
    juce::AffineTransform mirrorAcross (float width)
    {
        // With a width of 35, the point (0, 40) flips to (0, -40), and the half turn about (17.5,
        // 0) takes it to (35, 40): x becomes width - x and y is unchanged.
        return juce::AffineTransform::verticalFlip (0.0f).rotated (juce::MathConstants<float>::pi, width * 0.5f, 0.0f);
    }

    /** Strokes of the filter-shape icons fade out at both ends so that shapes of neighbouring
        menu rows do not touch. */
    FillType fadingEnds (Colour colour, float alpha)
    {
        // The gradient is laid in the icon's own coordinates and so expects a shape 40 wide. It
        // spans 38 units from x = 1, which puts the two inner stops at x = 2.9 and x = 37.1;
        // between them the colour is even.
        juce::ColourGradient g (colour.withAlpha (0.0f), 1.0f, 0.0f, colour.withAlpha (0.0f), 39.0f, 0.0f, false);
        g.addColour (0.05, colour.withAlpha (alpha));
        g.addColour (0.95, colour.withAlpha (alpha));
        return FillType (g);
    }
}

// Overwrites the path and look of the icons in place, so the drawables themselves stay the same
// objects through a rebuild. A view that copied a path or a drawable keeps the old look until it
// copies again.
void StyleSheet::buildIcons()
{
    using P = juce::Point<float>;
    const auto text = getPalette()[ColorPalette::text];
    const auto background = getPalette()[ColorPalette::background];
    auto& random = juce::Random::getSystemRandom();
    // Shared by the drawings below. `clear` empties the outline but keeps the winding rule, so a
    // drawing that changes the rule has to set it back.
    Path p;

    // Power symbol: a bar into a circle open at the top.
    addPolyline (p, { { 5.0f, -0.5f }, { 5.0f, 4.0f } });
    // Angles run clockwise from the top. Going from -45 to -315 degrees draws 270 degrees
    // backwards through the left, bottom and right, leaving a gap of 90 degrees around the bar.
    p.addArc (0.0f, 0.0f, 10.0f, 10.0f, -juce::MathConstants<float>::pi / 4.0f, -7.0f * juce::MathConstants<float>::pi / 4.0f, true);
    setIcon (powerIcon, p, Colours::grey, 1.0f, noFill);
    setIcon (powerOnIcon, p, Colours::gold, 1.0f, noFill);

    p.clear();
    addPolygon (p, { { 5.0f, 0.0f }, { 0.0f, 8.0f }, { 6.0f, 8.0f }, { 0.0f, 16.0f } });
    setIcon (liveIcon, p, Colours::lightblue, 2.0f, Colours::lightblue.withAlpha (0.3f));

    p.clear();
    p.addEllipse (0.0f, 0.0f, 20.0f, 20.0f);
    // The two states share the outline and the stroke; only the fill tells them apart.
    setIcon (recordIcon, p, Colours::darkred, 4.0f, Colours::darkred.withAlpha (0.5f));
    setIcon (recordOnIcon, p, Colours::darkred, 4.0f, Colours::red);

    p.clear();
    p.addEllipse (0.0f, 0.0f, 45.0f, 45.0f);
    setIcon (bigCircleIcon, p, Colours::lightblue.withAlpha (0.75f), 8.0f, Colours::blue.withAlpha (0.5f));
    setIcon (bigCircleOnIcon, p, Colours::lightblue, 8.0f, Colours::blue);

    p.clear();
    addPolygon (p, { { 10.0f, 0.0f }, { 20.0f, 5.0f }, { 10.0f, 10.0f }, { 0.0f, 5.0f } });
    addPolyline (p, { { 0.0f, 9.0f }, { 10.0f, 14.0f }, { 20.0f, 9.0f } });
    addPolyline (p, { { 0.0f, 13.0f }, { 10.0f, 18.0f }, { 20.0f, 13.0f } });
    setIcon (layersIcon, p, Colours::darkred, 2.0f, Colours::red.withAlpha (0.5f));

    p.clear();
    addPolygon (p, { { 0.0f, 0.0f }, { 0.0f, 40.0f }, { 35.0f, 20.0f } });
    setIcon (playIcon, p, Colours::green, 3.0f, Colours::darkgreen);
    setIcon (playOnIcon, p, Colours::green, 3.0f, Colours::lightgreen);
    setIcon (playOutlineIcon, p, Colours::lightgrey, 3.0f, noFill);

    // A copy of the play triangle with a bar at its tip, at x = 35. Mirroring it in place is
    // harmless to `nextIcon`, which already holds its own copy, and moves both tip and bar to x =
    // 0.
    auto skip = p;
    addPolyline (skip, { { 35.0f, 0.0f }, { 35.0f, 40.0f } });
    setIcon (nextIcon, skip, Colours::green, 5.0f, noFill);
    skip.applyTransform (mirrorAcross (35.0f));
    setIcon (previousIcon, skip, Colours::green, 5.0f, noFill);

    p.clear();
    // A line segment is added as a thin closed outline, here 2 wide. The stroke of 5 is centred on
    // that outline, so each bar ends up 7 wide.
    p.addLineSegment ({ 5.0f, 0.0f, 5.0f, 20.0f }, 2.0f);
    p.addLineSegment ({ 15.0f, 0.0f, 15.0f, 20.0f }, 2.0f);
    setIcon (pauseIcon, p, text, 5.0f, noFill);

    p.clear();
    // Both circles run the same way round, so under the non-zero winding rule the inner one cuts
    // no hole: it shows as a line on a filled disc.
    p.addEllipse (4.0f, 4.0f, 8.0f, 8.0f);
    p.addEllipse (0.0f, 0.0f, 16.0f, 16.0f);
    setIcon (ringIcon, p, Colours::darkgoldenrod, 1.0f, Colours::goldenrod);

    p.clear();
    p.addRectangle (0.0f, 0.0f, 16.0f, 16.0f);
    setIcon (stopIcon, p, Colours::blue, 3.0f, Colours::darkblue);
    setIcon (stopOnIcon, p, Colours::skyblue, 3.0f, Colours::blue);

    p.clear();
    addCross (p, 20.0f);
    setIcon (deleteIcon, p, Colours::red, 3.0f, noFill);

    p.clear();
    addTray (p, true);
    setIcon (uploadIcon, p, Colours::white, 1.0f, noFill);

    p.clear();
    addTray (p, false);
    setIcon (downloadIcon, p, Colours::white, 1.0f, noFill);

    // The tray on its side: into the processor from the left, and out of it to the right.
    p.applyTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::pi / 2.0f, 5.0f, 5.0f));
    inputIcon.setPath (p);
    inputIcon.setStrokeFill (Colours::green);
    inputIcon.setFill (noFill);
    // Turns the path that was already turned for the input, so the two icons are half a turn
    // apart.
    p.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi, 5.0f, 5.0f));
    outputIcon.setPath (p);
    outputIcon.setStrokeFill (Colours::yellowgreen);
    outputIcon.setFill (noFill);

    p.clear();
    addFolder (p);
    // The plus is centred on (10, 10), the middle of the folder's body.
    addPolyline (p, { { 10.0f, 7.0f }, { 10.0f, 13.0f } });
    addPolyline (p, { { 7.0f, 10.0f }, { 13.0f, 10.0f } });
    setIcon (saveIcon, p, Colours::white, 1.5f, noFill);

    p.clear();
    addFolder (p);
    setIcon (folderIcon, p, Colours::white, 1.5f, noFill);

    p.clear();
    p.addEllipse (12.5f, 0.0f, 5.0f, 5.0f);
    p.addEllipse (0.0f, 7.5f, 5.0f, 5.0f);
    p.addEllipse (12.5f, 15.0f, 5.0f, 5.0f);
    // The links end at the rims of the circles, so no line runs across a disc. The discs are
    // filled with the palette's background.
    addPolyline (p, { { 4.7f, 9.0f }, { 12.8f, 3.6f } });
    addPolyline (p, { { 4.7f, 11.0f }, { 12.8f, 16.4f } });
    setIcon (shareIcon, p, text, 1.0f, background);

    p.clear();
    addCross (p, 25.0f);
    // The crossed lines enclose no area, so the fill left at its default never shows.
    setStroked (closeIcon, p, text, 6.0f);

    p.clear();
    p.addEllipse (0.0f, 0.0f, 20.0f, 20.0f);
    // The two arrow heads sit on the circle at its top, pointing right, and at its bottom,
    // pointing left, so the loop reads as clockwise. They reach 3 units beyond the circle above
    // and below.
    addPolyline (p, { { 7.0f, -3.0f }, { 10.0f, 0.0f }, { 7.0f, 3.0f } });
    addPolyline (p, { { 13.0f, 17.0f }, { 10.0f, 20.0f }, { 13.0f, 23.0f } });
    setIcon (loopDimIcon, p, Colours::darkgreen, 3.0f, noFill);
    setIcon (loopIcon, p, text, 3.0f, noFill);
    setIcon (loopOnIcon, p, Colours::yellowgreen, 3.0f, noFill);

    p.clear();
    // All circles share the centre (9.5, 9.5). With a stroke of 2 the three small ones, of radius
    // 1, 1.5 and 3, run together into a disc of radius 4, and the last one stands apart as a ring
    // from 5 to 7.
    for (auto diameter : { 2.0f, 3.0f, 6.0f, 12.0f })
        p.addEllipse (9.5f - diameter * 0.5f, 9.5f - diameter * 0.5f, diameter, diameter);
    setIcon (ringsIcon, p, Colours::white, 2.0f, noFill);
    setIcon (ringsTextIcon, p, text, 2.0f, noFill);
    setIcon (ringsOnIcon, p, Colours::yellowgreen, 2.0f, noFill);

    p.clear();
    addMute (p);
    setIcon (muteIcon, p, Colours::red, 3.0f, noFill);
    setIcon (noEntryIcon, p, text, 4.0f, noFill);

    p.clear();
    p.addLineSegment ({ 0.0f, 0.0f, 0.0f, 20.0f }, 1.0f);
    p.addLineSegment ({ 0.0f, 20.0f, 20.0f, 20.0f }, 1.0f);
    p.addLineSegment ({ 0.0f, 0.0f, 20.0f, 20.0f }, 1.0f);
    // Reads the published colour id rather than the palette entry, so the custom ids must be set
    // before the icons are built.
    setStroked (rampIcon, p, findColour (raisedPanelColourId), 4.0f);
    setStroked (rampOnIcon, p, Colours::goldenrod, 4.0f);

    p.clear();
    addPolyline (p, { { 0.0f, 5.0f }, { 20.0f, 5.0f }, { 15.0f, 8.0f } });
    addPolyline (p, { { 20.0f, 0.0f }, { 0.0f, 0.0f }, { 5.0f, -3.0f } });
    setStroked (swapIcon, p,
                juce::ColourGradient (Colours::grey.withBrightness (0.8f), 0.0f, 0.0f,
                                      Colours::grey.withBrightness (0.2f), 0.0f, 20.0f, false),
                1.0f);

    p.clear();
    addPolyline (p, { { 0.0f, 0.0f }, { 8.0f, 10.0f }, { 0.0f, 20.0f } });
    addPolyline (p, { { 8.0f, 0.0f }, { 16.0f, 10.0f }, { 8.0f, 20.0f } });
    setStroked (forwardIcon, p, text, 3.0f);
    setStroked (forwardOnIcon, p, Colours::lightblue, 3.0f);
    // From here `p` points left. The two chevrons together are 16 wide, hence the mirror's width.
    p.applyTransform (mirrorAcross (16.0f));
    setStroked (backwardIcon, p, text, 3.0f);
    setStroked (backwardOnIcon, p, Colours::lightblue, 3.0f);

    p.clear();
    p.addRectangle (0.0f, 0.0f, 20.0f, 20.0f);
    p.addRectangle (10.0f, 0.0f, 10.0f, 10.0f);
    setIcon (windowIcon, p, text, 1.0f, noFill);

    p.clear();
    for (auto y : { 2.0f, 10.0f, 18.0f })
    {
        // The dot is only 1 across, but the stroke of 4 around it makes it 5 across, a little
        // heavier than the line beside it.
        p.addEllipse (0.0f, y - 0.5f, 1.0f, 1.0f);
        addPolyline (p, { { 6.0f, y }, { 20.0f, y } });
    }
    setIcon (listIcon, p, Colours::grey, 4.0f, noFill);
    setIcon (listOnIcon, p, Colours::gold, 4.0f, noFill);

    p.clear();
    p.addRectangle (0.0f, 0.0f, 9.0f, 20.0f);
    p.addRectangle (11.0f, 0.0f, 9.0f, 9.0f);
    p.addRectangle (11.0f, 11.0f, 9.0f, 9.0f);
    // Only the path is set here, and so for the keyboard below: fill and stroke stay as the
    // drawable has them.
    layoutIcon.setPath (p);

    p.clear();
    for (auto x : { 0.0f, 4.0f, 8.0f })
        p.addRectangle (x, 0.0f, 4.0f, 12.0f);
    // The short keys are centred on the joins of the long ones at x = 4 and x = 8, covering 2.5 to
    // 5.5 and 6.5 to 9.5.
    p.addRectangle (2.5f, 0.0f, 3.0f, 7.0f);
    p.addRectangle (6.5f, 0.0f, 3.0f, 7.0f);
    keyboardIcon.setPath (p);

    p.clear();
    for (auto y : { 0.0f, 10.0f, 20.0f })
        p.addRectangle (0.0f, y, 25.0f, 4.0f);
    setIcon (menuIcon, p, Colours::lightblue, 1.5f, noFill);

    p.clear();
    p.addRectangle (0.0f, 6.0f, 20.0f, 20.0f);
    // The two boxes behind are each shifted 3 to the right and 3 up, and are drawn only by the
    // edges that stick out from the box in front.
    addPolyline (p, { { 3.0f, 6.0f }, { 3.0f, 3.0f }, { 23.0f, 3.0f }, { 23.0f, 23.0f }, { 20.0f, 23.0f } });
    addPolyline (p, { { 6.0f, 3.0f }, { 6.0f, 0.0f }, { 26.0f, 0.0f }, { 26.0f, 20.0f }, { 23.0f, 20.0f } });
    setIcon (packIcon, p, Colours::grey, 2.0f, Colours::grey.withAlpha (0.33f));
    setIcon (packOnIcon, p, Colours::lemonchiffon, 2.0f, Colours::lemonchiffon.withAlpha (0.5f));

    p.clear();
    addPolyline (p, { { 0.0f, 10.0f }, { 10.0f, 0.0f }, { 20.0f, 10.0f } });
    setIcon (arrowUpIcon, p, Colours::white, 5.0f, noFill);
    setIcon (arrowUpOnIcon, p, Colours::goldenrod, 5.0f, noFill);

    p.clear();
    addPolyline (p, { { 0.0f, 0.0f }, { 10.0f, 10.0f }, { 0.0f, 20.0f } });
    setIcon (arrowRightIcon, p, Colours::white, 5.0f, noFill);

    p.clear();
    addPolyline (p, { { 0.0f, 0.0f }, { 10.0f, 10.0f }, { 20.0f, 0.0f } });
    setIcon (arrowDownIcon, p, Colours::white, 5.0f, noFill);
    setIcon (arrowDownOnIcon, p, Colours::goldenrod, 5.0f, noFill);

    p.clear();
    addPolygon (p, { { 10.0f, 0.0f }, { 20.0f, 10.0f }, { 17.0f, 10.0f }, { 17.0f, 20.0f },
                     { 3.0f, 20.0f }, { 3.0f, 10.0f }, { 0.0f, 10.0f } });
    setIcon (homeIcon, p, Colours::lightblue, 2.0f, Colours::lightblue.withAlpha (0.3f));
    setIcon (homeOnIcon, p, Colours::gold, 5.0f, Colours::gold.withAlpha (0.3f));

    p.clear();
    // Seven points, between an inner radius of 5 and an outer one of 10.
    p.addStar ({ 10.0f, 10.0f }, 7, 5.0f, 10.0f);
    setIcon (starIcon, p, Colours::lightblue, 2.0f, noFill);

    p.clear();
    for (auto x : { 0.0f, 8.0f, 16.0f })
        p.addRectangle (x, 0.0f, 8.0f, 15.0f);
    p.addRectangle (6.0f, 0.0f, 4.0f, 9.0f);
    p.addRectangle (14.0f, 0.0f, 4.0f, 9.0f);
    setIcon (midiIcon, p, Colours::lightgreen, 1.0f, noFill);

    p.clear();
    addPolygon (p, { { 0.0f, 6.0f }, { 5.0f, 6.0f }, { 11.0f, 0.0f }, { 11.0f, 20.0f }, { 5.0f, 14.0f }, { 0.0f, 14.0f } });
    setIcon (speakerIcon, p, Colours::salmon, 1.5f, Colours::salmon.withBrightness (0.5f));

    p.clear();
    p.addRoundedRectangle (0.0f, 0.0f, 15.0f, 15.0f, 2.0f);
    // The lines lie at the thirds of the 15-wide square, giving nine cells.
    for (auto at : { 5.0f, 10.0f })
    {
        addPolyline (p, { { at, 0.0f }, { at, 15.0f } });
        addPolyline (p, { { 0.0f, at }, { 15.0f, at } });
    }
    setIcon (gridIcon, p, Colours::lightgrey, 1.0f, noFill);

    // The empty sub-paths at the corners keep the plus centred in a 20 x 20 box.
    p.clear();
    p.addLineSegment ({ 10.0f, 5.0f, 10.0f, 15.0f }, 1.0f);
    p.addLineSegment ({ 5.0f, 10.0f, 15.0f, 10.0f }, 1.0f);
    p.startNewSubPath (0.0f, 0.0f);
    p.startNewSubPath (20.0f, 20.0f);
    // The segments already have a thickness of 1, so the plus is painted by its fill, without a
    // stroke.
    setIcon (plusIcon, p, text, 0.0f, text);

    p.clear();
    addCross (p, 10.0f);
    setIcon (smallCrossIcon, p, Colours::lightblue, 2.0f, noFill);

    p.clear();
    addPolyline (p, { { 20.0f, 0.0f }, { 0.0f, 20.0f } });
    // The corner at (0, 20) is the arrow's head: the diagonal ends there, pointing down and to the
    // left.
    addPolyline (p, { { 0.0f, 12.0f }, { 0.0f, 20.0f }, { 8.0f, 20.0f } });
    setIcon (diagonalArrowIcon, p, Colours::yellow, 2.0f, noFill);

    p.clear();
    addPolygon (p, { { 0.0f, 0.0f }, { 10.0f, 0.0f }, { 15.0f, 5.0f }, { 15.0f, 20.0f }, { 0.0f, 20.0f } });
    addPolyline (p, { { 10.0f, 0.0f }, { 10.0f, 5.0f }, { 15.0f, 5.0f } });
    setIcon (fileIcon, p, Colours::white, 1.0f, noFill);

    p.clear();
    addPolygon (p, { { 3.0f, 0.0f }, { 9.0f, 0.0f }, { 12.0f, 16.0f }, { 0.0f, 16.0f } });
    // The pendulum's upper end at (11, 3) reaches past the sloping side of the body, which is at
    // about x = 9.6 at that height.
    addPolyline (p, { { 6.0f, 13.0f }, { 11.0f, 3.0f } });
    setIcon (metronomeIcon, p, Colours::gold, 1.33f, Colours::gold.withAlpha (0.5f));

    // Fresh knob positions at every rebuild, so the mixer looks a little different each time.
    p.clear();
    for (auto x : { 5.0f, 10.0f, 15.0f, 20.0f })
    {
        p.addLineSegment ({ x, 0.0f, x, 20.0f }, 1.0f);
        // `nextFloat` stays below 1, so the cast gives a whole number from 2 to 17, and the knob
        // never leaves its track of 0 to 20. A draw of 0.5 puts it at 10.
        const auto knobY = (float) (int) (2.0f + 16.0f * random.nextFloat());
        p.addLineSegment ({ x - 1.5f, knobY, x + 1.5f, knobY }, 1.0f);
    }
    setIcon (mixerIcon, p, Colours::silver, 1.2f, noFill);

    p.clear();
    p.addRectangle (0.0f, 12.0f, 20.0f, 20.0f);
    // Half a circle over the top, from (2, 12) to (18, 12), so the shackle stands on the upper
    // edge of the body.
    p.addCentredArc (10.0f, 12.0f, 8.0f, 8.0f, 0.0f, -juce::MathConstants<float>::pi / 2.0f, juce::MathConstants<float>::pi / 2.0f, true);
    setIcon (lockIcon, p, Colours::gold, 2.0f, Colours::gold.withAlpha (0.5f));

    // The MIDI sources: solid white shapes.
    p.clear();
    p.addEllipse (0.0f, 0.0f, 15.0f, 15.0f);
    setSolid (velocityIcon, p, Colours::white, Colours::white);
    // The same circle as the velocity icon, drawn as a ring instead of a disc.
    setIcon (releaseIcon, p, Colours::white, 2.0f, noFill);

    p.clear();
    p.addRectangle (0.0f, 0.0f, 15.0f, 3.0f);
    p.addArrow ({ 7.5f, 5.0f, 7.5f, 15.0f }, 3.0f, 8.0f, 5.0f);
    setSolid (aftertouchIcon, p, Colours::white, Colours::white);

    p.clear();
    // Both arrows start in the middle and point outwards, here along x and in the next icon along
    // y.
    p.addArrow ({ 7.5f, 7.5f, 0.0f, 7.5f }, 2.0f, 6.0f, 4.0f);
    p.addArrow ({ 7.5f, 7.5f, 15.0f, 7.5f }, 2.0f, 6.0f, 4.0f);
    setSolid (mpeXIcon, p, Colours::white, Colours::white);

    p.clear();
    p.addArrow ({ 7.5f, 7.5f, 7.5f, 0.0f }, 2.0f, 6.0f, 4.0f);
    p.addArrow ({ 7.5f, 7.5f, 7.5f, 15.0f }, 2.0f, 6.0f, 4.0f);
    setSolid (mpeYIcon, p, Colours::white, Colours::white);

    p.clear();
    p.addEllipse (0.0f, 11.0f, 6.5f, 4.5f);
    p.addRectangle (5.0f, 0.0f, 1.5f, 13.0f);
    addPolygon (p, { { 6.5f, 0.0f }, { 11.0f, 4.0f }, { 11.0f, 6.0f }, { 6.5f, 3.0f } });
    setSolid (noteIcon, p, Colours::white, Colours::white);

    // The dollar sign of the interface's typeface at 25 points, kept as its outline so that
    // building the icons needs no font: loading one makes JUCE scan every font of the system,
    // which a processor without an editor never needs.
    p.clear();
    p.restoreFromString (
        "m 10.125 -3.589 q 10.125 -2.661 9.652 -1.848 9.179 -1.036 8.259 -0.509 7.339 0.018 6.089 0.107 l "
        "6.089 1.554 4.946 1.554 4.946 0.089 q 3.161 -0.071 2.071 -0.991 0.982 -1.911 0.946 -3.482 l "
        "3.625 -3.482 q 3.732 -2.196 4.946 -1.929 l 4.946 -5.339 q 3.661 -5.661 2.875 -5.982 2.089 -6.304 "
        "1.518 -7.018 0.946 -7.732 0.946 -8.964 0.946 -10.518 2.062 -11.5 3.179 -12.482 4.946 -12.625 l "
        "4.946 -14.071 6.089 -14.071 6.089 -12.625 q 7.804 -12.482 8.83 -11.589 9.857 -10.696 9.982 "
        "-9.125 l 7.286 -9.125 q 7.232 -9.643 6.92 -10.027 6.607 -10.411 6.089 -10.571 l 6.089 -7.196 q "
        "7.429 -6.857 8.205 -6.545 8.982 -6.232 9.554 -5.527 10.125 -4.821 10.125 -3.589 z m 3.554 -9.089 "
        "q 3.554 -8.5 3.911 -8.134 4.268 -7.768 4.946 -7.536 l 4.946 -10.625 q 4.304 -10.536 3.929 "
        "-10.143 3.554 -9.75 3.554 -9.089 z m 6.089 -1.893 q 6.768 -2.018 7.152 -2.446 7.536 -2.875 7.536 "
        "-3.482 7.536 -4.071 7.161 -4.429 6.786 -4.786 6.089 -5.018 l 6.089 -1.893 z");
    setSolid (priceIcon, p, Colours::green, Colours::green);

    p.clear();
    p.addLineSegment ({ 0.0f, 5.0f, 5.0f, 10.0f }, 2.0f);
    p.addLineSegment ({ 5.0f, 10.0f, 10.0f, 0.0f }, 2.0f);
    setSolid (checkIcon, p, Colours::green, Colours::green);

    p.clear();
    addMagnifier (p);
    setIcon (searchIcon, p, Colours::white, 1.0f, noFill);
    // The path is deliberately not cleared: the magnifier gains a plus in its lens, while
    // `searchIcon` keeps its copy without one.
    addPolyline (p, { { 5.0f, 3.0f }, { 5.0f, 7.0f } });
    addPolyline (p, { { 3.0f, 5.0f }, { 7.0f, 5.0f } });
    setIcon (zoomIcon, p, Colours::white, 1.0f, noFill);

    // The lens is cut out of the body.
    p.clear();
    // With the even-odd rule a region covered twice is empty, and the lens lies wholly inside the
    // body. The top piece only touches the body along y = 10, so nothing is lost there. The rule
    // travels with the path into the drawable.
    p.setUsingNonZeroWinding (false);
    addPolygon (p, { { 15.0f, 2.0f }, { 35.0f, 2.0f }, { 38.0f, 10.0f }, { 12.0f, 10.0f } });
    p.addRoundedRectangle (0.0f, 10.0f, 50.0f, 30.0f, 4.0f);
    p.addEllipse (15.0f, 15.0f, 20.0f, 20.0f);
    cameraIcon.setPath (p);
    cameraIcon.setFill (Colours::deepskyblue.withSaturation (0.6f));
    // Without this the later drawings that reuse `p` would be filled by the even-odd rule, and
    // overlapping parts would turn into holes.
    p.setUsingNonZeroWinding (true);

    p.clear();
    // One continuous outline: the left arc climbs from (6, 18) to (6, 8), the middle one spans (6,
    // 9) to (20, 9), and the right one drops from (22, 8) to (22, 18). Passing false joins each
    // arc to the one before by a short line, and closing draws the flat base.
    p.startNewSubPath (6.0f, 18.0f);
    p.addCentredArc (6.0f, 13.0f, 5.0f, 5.0f, 0.0f, juce::MathConstants<float>::pi, 2.0f * juce::MathConstants<float>::pi, false);
    p.addCentredArc (13.0f, 9.0f, 7.0f, 7.0f, 0.0f, -juce::MathConstants<float>::pi / 2.0f, juce::MathConstants<float>::pi / 2.0f, false);
    p.addCentredArc (22.0f, 13.0f, 5.0f, 5.0f, 0.0f, 0.0f, juce::MathConstants<float>::pi, false);
    p.closeSubPath();
    setIcon (cloudIcon, p, Colours::beige, 2.0f, Colours::beige.withAlpha (0.6f));

    p.clear();
    p.addRectangle (0.0f, 5.0f, 15.0f, 15.0f);
    // The top and the right side are slanted by the same offset of 5, so they meet the front face
    // and each other along shared edges.
    addPolygon (p, { { 0.0f, 5.0f }, { 5.0f, 0.0f }, { 20.0f, 0.0f }, { 15.0f, 5.0f } });
    addPolygon (p, { { 15.0f, 5.0f }, { 20.0f, 0.0f }, { 20.0f, 15.0f }, { 15.0f, 20.0f } });
    setIcon (boxIcon, p, Colours::white, 1.0f, noFill);

    p.clear();
    p.addEllipse (6.0f, 0.0f, 8.0f, 8.0f);
    p.startNewSubPath (0.0f, 20.0f);
    // With both control points at y = 10 the curve peaks at y = 12.5, which leaves a gap below the
    // head, whose lower edge is at y = 8.
    p.cubicTo (0.0f, 10.0f, 20.0f, 10.0f, 20.0f, 20.0f);
    p.closeSubPath();
    setIcon (userIcon, p, Colours::lightgrey, 1.0f, Colours::grey.withAlpha (0.5f));

    p.clear();
    addPolyline (p, { { 0.0f, 10.0f }, { 2.5f, 0.0f }, { 6.0f, 5.0f }, { 10.0f, 5.0f }, { 15.0f, 10.0f } });
    setIcon (envelopeIcon, p, Colours::orange, 1.0f, noFill);

    p.clear();
    {
        // Fixed positions, so unlike the mixer this icon looks the same after each rebuild.
        const float knobs[] { 4.0f, 10.0f, 6.0f, 12.0f };

        for (int i = 0; i < 4; ++i)
        {
            const auto x = 7.0f * (float) i;
            addPolyline (p, { { x, 0.0f }, { x, 15.0f } });
            addPolyline (p, { { x - 2.0f, knobs[i] }, { x + 2.0f, knobs[i] } });
        }
    }
    setIcon (slidersIcon, p, Colours::lightgrey, 2.0f, noFill);

    // Random points squeezed into a fixed box: a different waveform at every rebuild.
    p.clear();
    p.startNewSubPath (0.0f, 0.0f);
    for (int i = 0; i < 40; ++i)
        p.lineTo ((float) i, -100.0f + 200.0f * random.nextFloat());
    p.lineTo (41.0f, 0.0f);
    // The proportions are not kept, so the highest and lowest points touch the box whatever was
    // drawn: a run from -60 to 80 is 140 high and is squeezed to 100.
    p.scaleToFit (0.0f, 0.0f, 200.0f, 100.0f, false);
    waveformIcon.setPath (p);

    // One sine period; the empty sub-paths fix the height so that the wave sits centred.
    p.clear();
    p.startNewSubPath (0.0f, 0.0f);
    // Steps of 18 degrees: i = 5 gives the first extreme at y = 10 and i = 20 comes back to zero.
    // The marks at 12 and -12 leave 2 units beyond each extreme.
    for (int i = 0; i <= 20; ++i)
        p.lineTo ((float) i, 10.0f * std::sin ((float) i * juce::MathConstants<float>::pi / 10.0f));
    p.startNewSubPath (0.0f, 12.0f);
    p.startNewSubPath (0.0f, -12.0f);
    setIcon (lfoIcon, p, Colours::white, 1.5f, noFill);

    p.clear();
    p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    {
        // One diagonal gradient serves both stroke and fill, so the edge blends into the square.
        const juce::ColourGradient spectrum (Colours::red, 0.0f, 0.0f, Colours::blue, 10.0f, 10.0f, false);
        setIcon (colourIcon, p, spectrum, 2.0f, spectrum);
    }

    // Gear: ten arcs alternating between the tooth tips and the roots, around a hole.
    p.clear();
    // The even-odd rule makes the circle in the middle a hole, since the gear's body already
    // covers it.
    p.setUsingNonZeroWinding (false);
    p.startNewSubPath (10.0f, 0.0f);
    for (int i = 0; i < 10; ++i)
    {
        const auto radius = i % 2 == 0 ? 10.0f : 7.0f;
        // Each arc takes 36 degrees, with radius 10 for even i and 7 for odd, which makes five
        // teeth. An arc starts at the angle where the last one ended, so the connecting line is
        // the straight flank of a tooth.
        p.addCentredArc (10.0f, 10.0f, radius, radius, 0.0f, (float) i * juce::MathConstants<float>::pi / 5.0f, (float) (i + 1) * juce::MathConstants<float>::pi / 5.0f, false);
    }
    p.closeSubPath();
    p.addEllipse (7.5f, 7.5f, 5.0f, 5.0f);
    setIcon (settingsIcon, p, Colours::grey, 1.2f, Colours::grey.withAlpha (0.6f));
    p.setUsingNonZeroWinding (true);

    p.clear();
    // The two half circles open towards each other, and the bar runs between their centres.
    p.addCentredArc (5.0f, 5.0f, 5.0f, 5.0f, 0.0f, 0.0f, -juce::MathConstants<float>::pi, true);
    p.addCentredArc (15.0f, 5.0f, 5.0f, 5.0f, 0.0f, 0.0f, juce::MathConstants<float>::pi, true);
    addPolyline (p, { { 5.0f, 5.0f }, { 15.0f, 5.0f } });
    setIcon (linkIcon, p, Colours::lightblue.withMultipliedBrightness (1.2f), 2.0f, noFill);

    p.clear();
    // The arc sweeps 306 degrees clockwise, from 144 degrees to the rightmost point at (20, 10),
    // where the arrow head below points down along the direction of travel.
    p.addCentredArc (10.0f, 10.0f, 10.0f, 10.0f, 0.0f, 0.8f * juce::MathConstants<float>::pi, 2.5f * juce::MathConstants<float>::pi, true);
    addPolyline (p, { { 16.5f, 7.0f }, { 20.0f, 10.5f }, { 23.5f, 7.0f } });
    setIcon (refreshIcon, p, Colours::lightgreen, 4.0f, noFill);

    p.clear();
    {
        const float heights[] { 5.0f, 8.0f, 7.0f, 4.0f };

        for (int i = 0; i < 4; ++i)
            p.addRectangle (3.0f * (float) i, 10.0f - heights[i], 2.0f, heights[i]);
    }
    setIcon (stepsIcon, p, Colours::lightgreen, 1.0f, Colours::green);

    p.clear();
    addPolyline (p, { P (0.0f, 10.0f), P (3.0f, 4.0f), P (5.0f, 7.0f), P (8.0f, 0.0f), P (11.0f, 6.0f), P (13.0f, 3.0f), P (16.0f, 10.0f) });
    setIcon (followerIcon, p, Colours::lightgrey.withAlpha (0.8f), 1.0f, noFill);

    p.clear();
    addPolyline (p, { { 0.0f, 10.0f }, { 6.0f, 3.0f }, { 12.0f, 8.0f }, { 18.0f, 0.0f } });
    // The circles, of radius 1.5, are centred on the line's two inner points, (6, 3) and (12, 8).
    p.addEllipse (4.5f, 1.5f, 3.0f, 3.0f);
    p.addEllipse (10.5f, 6.5f, 3.0f, 3.0f);
    setIcon (automationIcon, p, Colours::lightblue, 1.0f, noFill);

    //==========================================================================
    // Filter responses, each a closed outline 40 wide and 10 high, filled below the curve.
    const auto filterStroke = fadingEnds (text, 1.0f);
    // The same fade as the stroke at a third of its opacity, so the curve stays clearer than the
    // area it encloses.
    const auto filterFill = fadingEnds (text, 0.33f);
    const auto setFilterIcon = [&] (juce::DrawablePath& icon, const Path& shape)
    {
        setIcon (icon, shape, filterStroke, 1.0f, filterFill);
    };

    p.clear();
    p.startNewSubPath (0.0f, 10.0f);
    p.lineTo (10.0f, 10.0f);
    // The curve rises from the floor at (10, 10) to the top at (25, 0). Mirrored over the width of
    // 40 it falls from (15, 0) to (30, 10), which gives the low-pass shape.
    p.cubicTo (17.0f, 10.0f, 18.0f, 0.0f, 25.0f, 0.0f);
    p.lineTo (40.0f, 0.0f);
    p.lineTo (40.0f, 10.0f);
    p.closeSubPath();
    setFilterIcon (highPassIcon, p);
    p.applyTransform (mirrorAcross (40.0f));
    setFilterIcon (lowPassIcon, p);

    p.clear();
    p.startNewSubPath (0.0f, 10.0f);
    p.cubicTo (12.0f, 10.0f, 14.0f, 0.0f, 20.0f, 0.0f);
    p.cubicTo (26.0f, 0.0f, 28.0f, 10.0f, 40.0f, 10.0f);
    p.closeSubPath();
    setFilterIcon (bandPassIcon, p);
    // Replaces y by 10 - y: the peak at (20, 0) becomes a dip to (20, 10), still inside the same
    // box.
    p.applyTransform (juce::AffineTransform::verticalFlip (10.0f));
    setFilterIcon (notchIcon, p);

    // A shelf drawn at two gains, so the icon reads as a shelf rather than a step.
    p.clear();
    p.startNewSubPath (0.0f, 10.0f);
    p.lineTo (0.0f, 6.0f);
    p.lineTo (18.0f, 6.0f);
    p.cubicTo (20.0f, 6.0f, 20.0f, 0.0f, 22.0f, 0.0f);
    p.lineTo (40.0f, 0.0f);
    p.lineTo (40.0f, 10.0f);
    p.closeSubPath();
    {
        // The copy is taken first so that `p` is not read while it is being added to. Halving the
        // height about the base at y = 10 moves the levels from y = 6 and y = 0 to y = 8 and y =
        // 5.
        const Path shelf (p);
        p.addPath (shelf, juce::AffineTransform::scale (1.0f, 0.5f, 0.0f, 10.0f));
    }
    setFilterIcon (highShelfIcon, p);
    p.applyTransform (mirrorAcross (40.0f));
    setFilterIcon (lowShelfIcon, p);

    // A bell: its rising half and the mirrored falling half added together.
    p.clear();
    p.startNewSubPath (0.0f, 10.0f);
    p.lineTo (12.0f, 10.0f);
    p.cubicTo (17.0f, 10.0f, 18.0f, 0.0f, 20.0f, 0.0f);
    p.lineTo (20.0f, 10.0f);
    p.closeSubPath();
    {
        // Needs a second path because `p` is the source of the mirrored half. The halves meet
        // along x = 20, and the whole bell spans x = 12 to x = 28, narrower than the band-pass
        // shape, which starts to rise at the very edge.
        Path bell (p);
        bell.addPath (p, mirrorAcross (40.0f));
        setFilterIcon (peakIcon, bell);
    }
}
