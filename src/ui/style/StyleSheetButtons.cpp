#include "StyleSheet.h"

#include "PaintAsButton.h"
#include "TextContrast.h"

void StyleSheet::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                       bool isMouseOver, bool isButtonDown)
{
    paintAsButton (g, button, isMouseOver, isButtonDown, button.getToggleState());
}

void StyleSheet::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool isMouseOver, bool isButtonDown)
{
    // JUCE's button draws the drawable itself over this face.
    paintAsButton (g, button, isMouseOver, isButtonDown, button.getToggleState());
}

juce::Font StyleSheet::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::Font (juce::jmin (0.7f * (float) buttonHeight, 16.0f));
}

void StyleSheet::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isMouseOver, bool isButtonDown)
{
    if (button.getWidth() < 12 || button.getHeight() < 12)
        return;

    const auto font = getTextButtonFont (button, button.getHeight());

    // The text takes its hue from the button's own colour, not from the palette's text entry,
    // and stands out from what it is drawn on as much as its state asks: fully for a button
    // that can be pressed, less for a switch that is off, faintly (but still there) when the
    // button cannot be pressed. Only a switch dims when off: a plain button's toggle state
    // means nothing to a user.
    const auto ground = buttonGroundBehindText (button, isMouseOver, isButtonDown, button.getToggleState());
    auto c = button.findColour (isButtonDown ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId)
                 .withBrightness (0.75f)
                 .withLightness (0.66f)
                 .withRotatedHue (buttonPositionalHueShift (button))
                 .withAlpha (1.0f);

    c = TextContrast::readableOn (c, ground, buttonTextContrast);

    const auto isSwitch = button.getClickingTogglesState() || button.getRadioGroupId() != 0;
    if (isSwitch && ! button.getToggleState())
        c = TextContrast::fadedOn (c, ground, offSwitchTextContrast);

    if (! button.isEnabled())
        c = TextContrast::fadedOn (c, ground, disabledTextContrast);

    // Laid from a picture kept by what it shows: laying out and filling glyphs costs several
    // times what copying their pixels does.
    const auto text = button.getButtonText();
    FrameDigest key;
    key.add (KeptPictures::buttonText).add (text).add (c).add (font.getHeight()).add (font.getStyleFlags())
        .add (font.getTypefaceName()).add (font.getHorizontalScale()).add (font.getExtraKerningFactor());

    const auto bounds = button.getLocalBounds();
    getKeptPictures().draw (g, {}, key.value(), bounds.getWidth(), bounds.getHeight(), false, [&] (juce::Graphics& tg)
    {
        tg.setFont (font);
        tg.setColour (c);
        tg.drawFittedText (text, bounds.reduced (4), juce::Justification::centred, 2);
    });
}

void StyleSheet::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto on = button.getToggleState();
    auto c = on ? juce::Colour (0xffffd700) : button.findColour (textColourId);

    if (! on)
        c = c.withAlpha (0.33f).withMultipliedSaturation (0.5f);

    g.setColour (c);
    g.drawRoundedRectangle (1.0f, 1.0f, (float) button.getWidth() - 2.0f, (float) button.getHeight() - 2.0f, 5.0f, 0.7f);

    g.setFont (juce::jmin (0.75f * (float) button.getHeight(), 12.0f));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 10);
}

void StyleSheet::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (label.getWidth() < 10 || label.getHeight() < 10 || label.isBeingEdited())
        return;

    g.setColour (palette[ColorPalette::text].withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.25f));
    g.setFont (label.getFont());

    // A label named for a password never shows its text in clear, whatever the text says.
    auto text = label.getText();
    if (label.getName().containsIgnoreCase ("password"))
        text = juce::String::repeatedString ("*", text.length());

    g.drawFittedText (text, label.getLocalBounds().reduced (3), label.getJustificationType(),
                      juce::jmax (1, label.getHeight() - 6), label.getMinimumHorizontalScale());
}
