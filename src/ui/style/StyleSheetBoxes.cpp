/*
 * Paints the scroll bars, tree arrows, text boxes, menus, combo boxes, resizing handles, frames
 * and table headers of the interface, and measures tab buttons. The methods do not call each
 * other: JUCE calls them as its controls paint or are laid out, and the style sheet itself is only
 * read here. Colours looked up through a control can be overridden on that control, while those
 * looked up on the style sheet or taken from its palette cannot. The colour ids and the palette
 * have to be filled before the first paint.
 */
#include "StyleSheet.h"

// Builds the bar in layers from the back: flat background, rounded slot, a shadow towards the
// slot's far edge, the thumb, a shade over the thumb's far half and a thin outline. The slot is
// inset by one pixel and the thumb by two, so a rim of slot stays visible beside the thumb.
void StyleSheet::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                                bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    g.fillAll (scrollbar.findColour (juce::ScrollBar::backgroundColourId));

    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    juce::Path slot;
    slot.addRoundedRectangle (fx + 1.0f, fy + 1.0f, fw - 2.0f, fh - 2.0f,
                              0.5f * (isScrollbarVertical ? fw - 2.0f : fh - 2.0f));

    juce::Path thumb;
    // With no thumb to show the path stays empty, and the fills and the stroke further down then
    // draw nothing.
    if (thumbSize > 0)
    {
        if (isScrollbarVertical)
            thumb.addRoundedRectangle (fx + 2.0f, (float) thumbStartPosition + 2.0f, fw - 4.0f, (float) thumbSize - 4.0f, 0.5f * (fw - 4.0f));
        else
            thumb.addRoundedRectangle ((float) thumbStartPosition + 2.0f, fy + 2.0f, (float) thumbSize - 4.0f, fh - 4.0f, 0.5f * (fh - 4.0f));
    }

    // The gradient runs across the bar: along x for a vertical bar, along y for a horizontal one.
    const auto across = [&] (float from, float to, juce::Colour a, juce::Colour b)
    {
        // The positions are fractions of the bar's thickness: on a vertical bar 10 wide at x = 0,
        // 0.0 to 0.7 runs from x = 0 to x = 7. Past either end the end colour simply carries on.
        return isScrollbarVertical ? juce::ColourGradient (a, fx + from * fw, 0.0f, b, fx + to * fw, 0.0f, false)
                                   : juce::ColourGradient (a, 0.0f, fy + from * fh, b, 0.0f, fy + to * fh, false);
    };

    const auto thumbColour = scrollbar.findColour (juce::ScrollBar::thumbColourId);
    juce::Colour slotA, slotB;
    // A track colour set on the style sheet gives a flat slot. Otherwise the slot is the thumb's
    // colour under black, about 27 percent (0x44 of 255) on the near side and 10 percent (0x19) on
    // the far side, so it follows the thumb.
    if (isColourSpecified (juce::ScrollBar::trackColourId))
    {
        slotA = slotB = scrollbar.findColour (juce::ScrollBar::trackColourId);
    }
    else
    {
        slotA = thumbColour.overlaidWith (juce::Colour (0x44000000));
        slotB = thumbColour.overlaidWith (juce::Colour (0x19000000));
    }

    g.setGradientFill (across (0.0f, 0.7f, slotA, slotB));
    g.fillPath (slot);

    g.setGradientFill (across (0.6f, 1.0f, juce::Colours::transparentBlack, juce::Colour (0x19000000)));
    g.fillPath (slot);

    g.setColour (thumbColour);
    g.fillPath (thumb);

    {
        // The clip limits the shade to the right or lower half and ends with this block, so that
        // the outline below still goes round the whole thumb. Subtracting the half keeps the odd
        // pixel: a width of 11 starts at 5 and covers 6.
        juce::Graphics::ScopedSaveState state (g);
        if (isScrollbarVertical)
            g.reduceClipRegion (x + width / 2, y, width - width / 2, height);
        else
            g.reduceClipRegion (x, y + height / 2, width, height - height / 2);

        g.setGradientFill (across (0.6f, 1.0f, juce::Colour (0x10000000), juce::Colours::transparentBlack));
        g.fillPath (thumb);
    }

    g.setColour (juce::Colour (0x4c000000));
    g.strokePath (thumb, juce::PathStrokeType (0.4f));
}

void StyleSheet::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                           bool isOpen, bool isMouseOver)
{
    // Drawn in a unit square and scaled later: pointing down when open, to the right when closed.
    juce::Path triangle;
    if (isOpen)
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);
    else
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);

    g.setColour (backgroundColour.contrasting (1.0f).withAlpha (isMouseOver ? 0.8f : 0.5f).withBrightness (0.5f));

    // An area of 16 by 16 leaves a box of 12 by 8, in which the arrow, keeping its proportions,
    // becomes 8 by 8 and sits centred. An area 4 wide or less leaves no box to scale into, so
    // nothing is drawn.
    const auto box = area.reduced (2.0f, area.getHeight() / 4.0f);
    if (! box.isEmpty())
        g.fillPath (triangle, triangle.getTransformToScaleToFit (box, true));
}

void StyleSheet::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    g.fillAll (editor.isEnabled() ? editor.findColour (juce::TextEditor::backgroundColourId)
                                  : editor.findColour (panelColourId));
}

void StyleSheet::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    auto c = editor.findColour (juce::TextEditor::outlineColourId);

    // Being disabled wins over focus. Focus held by a child of the editor counts too, but a
    // read-only editor keeps the plain outline, as typing would change nothing.
    if (! editor.isEnabled())
        c = c.withAlpha (0.5f);
    else if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
        c = editor.findColour (juce::TextEditor::focusedOutlineColourId);

    g.setColour (c);
    g.drawRect (0, 0, width, height, 1);
}

void StyleSheet::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // A hue shift in fractions of a full turn that grows with the menu: 200 by 300 gives 500 * 1.1
    // / 15000, about 0.037. Both gradients are radial, centred on the top left corner and reaching
    // the shifted colour at the bottom right one.
    const auto h = (float) (width + height) * 1.1f / 15000.0f;
    const auto fw = (float) width, fh = (float) height;

    g.setGradientFill (juce::ColourGradient (findColour (panelColourId), 0.0f, 0.0f,
                                             findColour (backgroundColourId).darker (0.4f).withRotatedHue (h), fw, fh, true));
    g.fillRoundedRectangle (0.0f, 0.0f, fw, fh, 4.0f);

    const auto strong = findColour (strongPanelColourId);
    g.setGradientFill (juce::ColourGradient (strong, 0.0f, 0.0f, strong.withRotatedHue (h), fw, fh, true));
    g.drawRoundedRectangle (0.5f, 0.5f, fw - 1.0f, fh - 1.0f, 4.0f, 1.0f);
}

void StyleSheet::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    // The shift depends on where the header lies: at x = 0, y = 300 it is 150 / 15000, a hundredth
    // of a turn.
    const auto h = (float) (area.getX() / 2 + area.getY() / 2) / 15000.0f;

    g.setColour (findColour (panelColourId).withRotatedHue (h));
    g.fillRect (area);

    g.setFont (getPopupMenuFont().boldened());
    g.setColour (findColour (juce::PopupMenu::headerTextColourId).withRotatedHue (h));
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16, (int) (0.8f * (float) area.getHeight()),
                      juce::Justification::bottomLeft, 1);
}

void StyleSheet::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId).withAlpha (0.5f));

    const auto raised = box.findColour (raisedPanelColourId);
    // The outline is invisible at the top and grows to half opacity at the bottom, like a lit
    // lower edge.
    g.setGradientFill (juce::ColourGradient (raised.withAlpha (0.0f), 0.0f, 0.0f, raised.withAlpha (0.5f), 0.0f, (float) height, false));
    g.drawRect (0, 0, width, height, 1);

    box.setJustificationType (juce::Justification::centred);

    // The arrow lives in a square at the right end, as large as the shorter side. A box of 100 by
    // 20 gives e = 20 and left = 80, so the tip is at (90, 13) under a base from x = 86 to 94 at y
    // = 9.
    const auto e = (float) juce::jmin (width, height);
    const auto left = (float) width - e;
    juce::Path arrow;
    arrow.addTriangle (left + 0.5f * e, 0.65f * e, left + 0.7f * e, 0.45f * e, left + 0.3f * e, 0.45f * e);

    g.setColour (box.findColour (textColourId).withAlpha (box.isEnabled() ? 0.15f : 0.15f * 0.3f));
    g.fillPath (arrow);
}

void StyleSheet::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool)
{
    g.setColour (findColour (textColourId));
    // Both strokes stop two pixels short of the centre, leaving the corner between them open: at
    // 16 by 16 they end at (8, 6) and (6, 8).
    g.drawLine ((float) (w / 2), 0.0f, (float) (w / 2), (float) (h / 2 - 2), 0.5f);
    g.drawLine (0.0f, (float) (h / 2), (float) (w / 2 - 2), (float) (h / 2), 0.5f);
}

void StyleSheet::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border)
{
    if (border.isEmpty())
        return;

    const juce::Rectangle<int> inner (border.getLeft(), border.getTop(), w - border.getLeftAndRight(), h - border.getTopAndBottom());

    juce::Graphics::ScopedSaveState state (g);
    // Keeps the content area untouched; only the one-pixel ring just outside it is painted. A
    // component smaller than its borders would give that ring a negative size, hence the clamping
    // to zero.
    g.excludeClipRegion (inner);
    g.setColour (findColour (backgroundColourId));

    const auto outline = inner.expanded (1);
    g.drawRect (outline.withSize (juce::jmax (0, outline.getWidth()), juce::jmax (0, outline.getHeight())), 1);
}

int StyleSheet::getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth)
{
    // The width the text takes, with the overlap on both sides, kept between two and eight
    // times the tab's depth, plus room for the tab's shape.
    const juce::Font font (0.6f * (float) tabDepth);
    const auto text = (int) (font.getStringWidthFloat (button.getButtonText().trim())
                             + (float) (2 * getTabButtonOverlap (tabDepth)));
    // At a depth of 30 the result therefore lies between 80 and 260, however short or long the
    // text.
    return juce::jlimit (2 * tabDepth, 8 * tabDepth, text) + 20;
}

void StyleSheet::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    const auto h = (float) header.getHeight();
    g.setGradientFill (juce::ColourGradient (findColour (panelColourId), 0.0f, 0.0f, findColour (raisedPanelColourId), 0.0f, h, false));
    g.fillAll();

    g.setColour (findColour (panelColourId));
    g.drawLine (0.0f, h, (float) header.getWidth(), h);
}

void StyleSheet::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&, const juce::String& columnName, int,
                                        int width, int height, bool, bool, int columnFlags)
{
    // Capitalises the first letter only, so "name" shows as "Name"; an empty name stays empty.
    auto title = columnName.substring (0, 1).toUpperCase() + columnName.substring (1);
    if (columnName.equalsIgnoreCase ("User_Name"))
        title = "User";

    g.setFont (juce::Font (13.0f, juce::Font::italic));
    g.setColour (palette[ColorPalette::text].withMultipliedAlpha (0.5f));
    g.drawText (title, 4, 4, width - 8, height - 8, juce::Justification::centredLeft, false);

    const auto forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    const auto backwards = (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;

    if (forwards || backwards)
    {
        const auto w = (float) width, hf = (float) height;
        // Swapping f between 0.35 and 0.65 turns the same triangle over. In a column 100 by 20,
        // forwards puts the base at y = 13 and the tip at (85, 7), pointing up; backwards puts the
        // base at y = 7 and the tip at y = 13.
        const auto f = (forwards ? 0.35f : 0.65f) * hf;
        juce::Path triangle;
        triangle.addTriangle (w - hf, hf - f, w - hf + 0.25f * hf, f, w - hf + 0.5f * hf, hf - f);
        g.setColour (palette[ColorPalette::accent]);
        g.fillPath (triangle);
    }

    g.setColour (findColour (panelColourId));
    g.drawVerticalLine (width - 1, 3.0f, (float) (height - 3));
}
