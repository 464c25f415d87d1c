/*
 * Builds three rows of three buttons, each row choosing one mode. A click stores the button's
 * index as the row's mode, tells the owner through a callback if one is set, then lets refreshUI
 * light the chosen button. The constructor makes the icons first, then the buttons, then shows the
 * default choices. The row labels are painted relative to the buttons, so they follow whatever
 * resized lays out.
 */
#include "FFTGraphOptions.h"

#include "ui/style/StyleSheet.h"

FFTGraphOptions::FFTGraphOptions()
{
    // A button's index is the mode it stores, so the types and colours must stay in the order of
    // DisplayMode and ColourMode, and the lengths in that of windowMsFor.
    const char* types[] { "Out", "In/Out", "Diff" };
    const char* colours[] { "Spectrum", "Mono", "Highlight" };
    const char* lengths[] { "S", "M", "L" };

    // The buttons take copies of these drawables in setImages, so path and fill must be complete
    // before the loop below.
    buildColourIcons();

    for (int i = 0; i < numChoices; ++i)
    {
        typeButtons[(size_t) i] = std::make_unique<juce::TextButton> (types[i]);
        typeButtons[(size_t) i]->onClick = [this, i]
        {
            // Stored before the callback, so an owner that reads the fields from inside onChange
            // already sees the new choice. Clicking the button that is already lit calls onChange
            // again.
            displayMode = i;
            if (onChange != nullptr)
                onChange (displayMode, colourMode);
            refreshUI();
        };

        colourButtons[(size_t) i] = std::make_unique<juce::DrawableButton> (colours[i], juce::DrawableButton::ImageFitted);
        colourButtons[(size_t) i]->setImages (&colourIcons[(size_t) i]);
        colourButtons[(size_t) i]->setTooltip (colours[i]);
        colourButtons[(size_t) i]->onClick = [this, i]
        {
            colourMode = i;
            if (onChange != nullptr)
                onChange (displayMode, colourMode);
            refreshUI();
        };

        lengthButtons[(size_t) i] = std::make_unique<juce::TextButton> (lengths[i]);
        lengthButtons[(size_t) i]->onClick = [this, i]
        {
            lengthMode = i;
            // The owner gets the index, not a duration; windowMsFor turns it into milliseconds.
            if (onLengthChange != nullptr)
                onLengthChange (lengthMode);
            refreshUI();
        };

        for (juce::Button* b : { (juce::Button*) typeButtons[(size_t) i].get(), (juce::Button*) colourButtons[(size_t) i].get(),
                                 (juce::Button*) lengthButtons[(size_t) i].get() })
        {
            b->setColour (juce::TextButton::buttonOnColourId, juce::Colours::lightgrey);
            addAndMakeVisible (b);
        }
    }

    refreshUI();
}

void FFTGraphOptions::buildColourIcons()
{
    // A jagged peak: the look of a spectrum, filled as each colour mode paints it.
    juce::Path peak;
    const float points[][2] { { 0, 10 }, { 1, 8 }, { 3, 0 }, { 5, 8 }, { 6, 8 }, { 7, 3 }, { 8, 8 }, { 12, 8 }, { 13, 10 } };
    peak.startNewSubPath (points[0][0], points[0][1]);
    for (const auto& p : points)
        peak.lineTo (p[0], p[1]);
    peak.closeSubPath();

    const auto text = findColour (StyleSheet::textColourId);

    // The sweep ends at x = 10 while the peak runs to 13, so the last stretch stays the red of the
    // end stop.
    juce::ColourGradient rainbow (juce::Colours::red, 0.0f, 0.0f, juce::Colours::red, 10.0f, 0.0f, false);
    for (auto stop : { 0.2f, 0.4f, 0.6f, 0.8f })
        rainbow.addColour (stop, juce::Colours::red.withRotatedHue (stop));

    juce::ColourGradient highlighted (text, 0.0f, 0.0f, text, 13.0f, 0.0f, false);
    highlighted.addColour (0.5, juce::Colours::orange);

    for (auto& icon : colourIcons)
        icon.setPath (peak);

    colourIcons[spectrum].setFill (juce::FillType (rainbow));
    colourIcons[mono].setFill (text);
    colourIcons[highlight].setFill (juce::FillType (highlighted));
}

void FFTGraphOptions::refreshUI()
{
    for (int i = 0; i < numChoices; ++i)
    {
        // A notification here would run the button's onClick, which reports to the owner and calls
        // refreshUI again.
        typeButtons[(size_t) i]->setToggleState (displayMode == i, juce::dontSendNotification);
        colourButtons[(size_t) i]->setToggleState (colourMode == i, juce::dontSendNotification);
        lengthButtons[(size_t) i]->setToggleState (lengthMode == i, juce::dontSendNotification);
    }
}

float FFTGraphOptions::windowMsFor (int mode) noexcept
{
    // Any index is accepted: below 0 counts as the shortest window, above 2 as the longest.
    return mode <= 0 ? 50.0f : mode == 1 ? 100.0f : 250.0f;
}

//==============================================================================
void FFTGraphOptions::paint (juce::Graphics& g)
{
    refreshColors();

    auto brightness = 1.0f;
    // True also over the child buttons, so the panel stays lit while the pointer moves between
    // them.
    if (isMouseOver (true))
        brightness = 1.3f;
    // Tested last, so on the desktop 1.5 replaces the hover value rather than multiplying it.
    if (isOnDesktop())
        brightness = 1.5f;

    const auto area = getLocalBounds().toFloat();
    g.setColour (findColour (StyleSheet::panelColourId).withMultipliedBrightness (brightness));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (findColour (StyleSheet::strongPanelColourId).withMultipliedBrightness (brightness));
    g.drawRoundedRectangle (area.reduced (0.5f), 4.0f, 1.0f);

    const auto text = findColour (StyleSheet::textColourId);
    g.setColour (text);
    g.setFont (15.0f);
    g.drawText ("Spectrum", 0, 0, getWidth(), 20, juce::Justification::centred, true);

    g.setColour (text.withAlpha (0.7f));
    g.setFont (13.0f);
    // The first button of each row stands for its row: the label takes the 15 px just above it.
    const std::pair<juce::Component*, const char*> rows[] { { typeButtons[0].get(), "type" },
                                                            { colourButtons[0].get(), "color" },
                                                            { lengthButtons[0].get(), "length" } };
    for (const auto& [first, label] : rows)
        g.drawText (label, 0, first->getY() - 15, getWidth(), 15, juce::Justification::centred, true);
}

void FFTGraphOptions::resized()
{
    const auto column = (getWidth() - 8) / 3;
    // Six row heights cover three button rows and the gap above each; 20 px go to the heading and
    // 16 to spacing. A height of 156 gives row = 20, with buttons at y = 40, 84 and 128, ending 8
    // px above the bottom. Rows under 15 px would push the first label into the heading.
    const auto row = (getHeight() - 16 - 20) / 6;

    // Each row sits one row height under the bottom of the one above, leaving room for its label.
    auto y = row + 20;
    for (int r = 0; r < 3; ++r)
    {
        for (int i = 0; i < numChoices; ++i)
        {
            juce::Component* b = r == 0 ? (juce::Component*) typeButtons[(size_t) i].get()
                               : r == 1 ? (juce::Component*) colourButtons[(size_t) i].get()
                                        : (juce::Component*) lengthButtons[(size_t) i].get();
            b->setBounds (4 + i * column, y, column, row);
        }

        y += row + row + 4;
    }
}
