/*
 * Draws one item's properties as text and hands its user and pictures to child boxes. setItem()
 * stores the tree, points the user box at it and hides both pictures; the following paint() picks
 * the layout from mode and shows the pictures the item has links for. Control therefore passes
 * through paint() for child visibility too, not only for drawing.
 */
#include "PropertiesBox.h"

#include "framework/VarInt.h"
#include "online/ServiceEndpoint.h"
#include "ui/style/StyleSheet.h"

PropertiesBox::PropertiesBox (juce::ValueTree itemToShow)
{
    addAndMakeVisible (userBox);
    setItem (std::move (itemToShow));
    addChildComponent (thumbnailBox);
    addChildComponent (packImageBox);
}

PropertiesBox::~PropertiesBox() = default;

void PropertiesBox::setItem (juce::ValueTree newItem)
{
    // An invalid tree is stored as well: it has no properties, which is what paint() tests for its
    // welcome text.
    item = std::move (newItem);
    if (! item.isValid())
        return;

    // An item without "id" yields -1, the value the user box is constructed with.
    userBox.setUser (VarInt::property (item, "id", -1));
    userBox.setVisible (true);
    // Hidden until paint() finds a link in the new item, so that the previous clip's picture
    // doesn't stay up.
    thumbnailBox.setVisible (false);
    packImageBox.setVisible (false);
    repaint();
}

void PropertiesBox::resized()
{
    // Starts just below the "artist" caption, which paint() draws 20 pixels high at two thirds of
    // the height. At a height of 300 the box starts at 220 and is 72 high; in a very low panel
    // jmax keeps the height from going negative.
    const auto y = (2 * getHeight()) / 3 + 20;
    userBox.setBounds (4, y, getWidth() - 8, juce::jmax (0, getHeight() - y - 8));
}

void PropertiesBox::paintTags (juce::Graphics& g, const juce::String& tags)
{
    juce::StringArray words;
    // Splits at whitespace but keeps a quoted phrase together as one tag.
    words.addTokens (tags, true);
    words.removeEmptyStrings();

    const juce::Font font (22.0f);
    g.setFont (font);

    int total = 0;
    for (const auto& w : words)
        total += font.getStringWidth (w) + 10;

    const auto width = getWidth();
    // Tags that fit are centred, others start at the left margin. With a width of 300, a total of
    // 200 starts at x = 50 and a total of 290 at x = 10.
    int x = total > width - 20 ? 10 : width / 2 - total / 2;
    int y = 38;
    const auto text = findColour (StyleSheet::textColourId);

    for (const auto& w : words)
    {
        const auto ww = font.getStringWidth (w);
        // Wraps before a tag would reach the right margin: at a width of 300, a tag 95 wide at x =
        // 200 would end at 295, past 290, and moves to the next row.
        if (x + ww >= width - 10)
        {
            x = 10;
            y += 12;
        }

        g.setColour (text.withAlpha (0.5f));
        g.drawRoundedRectangle ((float) x - 1.0f, (float) y - 1.0f, (float) ww + 2.0f, 15.0f, 2.0f, 1.0f);
        g.setColour (text);
        g.drawText (w, x, y, ww, 12, juce::Justification::centred, false);
        x += ww + 5;
    }
}

void PropertiesBox::paint (juce::Graphics& g)
{
    refreshColors();
    // Both factors multiply, so a hovered panel on the desktop is drawn 1.95 times as bright.
    const auto factor = (isOnDesktop() ? 1.5f : 1.0f) * (isMouseOverOrDragging (true) ? 1.3f : 1.0f);
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (findColour (StyleSheet::panelColourId).withMultipliedBrightness (factor));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (findColour (StyleSheet::strongPanelColourId).withMultipliedBrightness (factor));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);

    const auto text = findColour (StyleSheet::textColourId);
    const auto w = getWidth(), h = getHeight();
    g.setColour (text);

    if (item.getNumProperties() == 0)
    {
        userBox.setVisible (false);
        g.setFont (16.0f);
        g.drawFittedText ("Welcome to the Preset Browser! \n\n Search for the latest presets from Harrowmint users worldwide!\n\n",
                          { 10, 45, w - 20, h }, juce::Justification::centredTop, 10);
        return;
    }

    if (mode != 0)
    {
        g.setFont (22.0f);
        // Chosen by presence, not content: an empty "preset_name" still hides "name".
        const auto title = item.hasProperty ("preset_name") ? item["preset_name"].toString() : item["name"].toString();
        g.drawText (title, 10, 8, w - 20, 20, juce::Justification::centred, true);
        paintTags (g, item["tags"].toString());

        // "comments" is what the save panel puts in the field when there is no comment, so that
        // exact text is not shown.
        if (const auto comments = item["comments"].toString(); comments != "comments")
        {
            g.setColour (text);
            g.setFont (14.0f);
            g.drawFittedText (comments, { 10, 100, w - 20, h }, juce::Justification::centredTop, 10);
        }
        return;
    }

    g.setFont (22.0f);
    g.drawText (item["title"].toString(), 10, 10, w - 20, 20, juce::Justification::centredLeft, true);

    if (item.hasProperty ("thumb_link"))
    {
        thumbnailBox.setImageURL (item["thumb_link"].toString());
        thumbnailBox.setBounds (10, 30, w - 20, 30);
        thumbnailBox.setVisible (true);
    }

    g.setColour (text.withAlpha (0.7f));
    g.setFont (juce::Font (11.0f, juce::Font::italic));
    g.drawText ("pack", 10, h / 3, w - 20, 20, juce::Justification::centredLeft, true);

    if (item.hasProperty ("pack_id"))
    {
        packImageBox.setImageURL (ServiceEndpoint::forPath ("presets/get_pack_image/").withParameter ("id", item["pack_id"].toString()).toString (true));
        packImageBox.setBounds (10, h / 3 + 22, w - 20, 80);
        packImageBox.setVisible (true);
        g.setColour (text);
        g.setFont (12.0f);
        g.drawText (item["pack"].toString(), 60, h / 3 + 22, w - 70, 25, juce::Justification::centredLeft, true);
    }

    g.setColour (text.withAlpha (0.7f));
    g.setFont (juce::Font (11.0f, juce::Font::italic));
    // Shares its position with the user box placed in resized(), so the two have to move together.
    g.drawText ("artist", 10, 2 * h / 3, w - 20, 20, juce::Justification::centredLeft, true);
}
