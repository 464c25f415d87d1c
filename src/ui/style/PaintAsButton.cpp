/*
 * Works out a button's face colour from its state and place, and draws the face as a gradient
 * fading downward. buttonFaceColour is the common source: paintAsButton draws with it and
 * buttonGroundBehindText estimates from it what lies behind the text, so the fade length must stay
 * the same in both.
 */
#include "PaintAsButton.h"

#include "StyleSheet.h"

float buttonPositionalHueShift (const juce::Component& c) noexcept
{
    // At (100, 50) the shift is 150 / 15000 = 0.01 of the hue circle.
    return (float) (c.getX() + c.getY()) / 15000.0f;
}

juce::Colour buttonFaceColour (const juce::Component& c, bool isMouseOver, bool isButtonDown, bool isOn)
{
    const auto useOnColour = isOn || c.getProperties().contains ("alwaysOn");
    auto base = c.findColour (useOnColour ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);

    if (isMouseOver || isButtonDown)
        base = base.withMultipliedBrightness (1.1f);

    if (! c.isEnabled())
        base = base.withMultipliedSaturation (0.33f).withMultipliedAlpha (0.33f).withMultipliedBrightness (0.66f);

    base = base.withRotatedHue (buttonPositionalHueShift (c));
    // The cap comes last and only lowers: a disabled opaque colour keeps its 0.33.
    return base.withAlpha (juce::jmin (base.getFloatAlpha(), 0.45f));
}

juce::Colour buttonGroundBehindText (const juce::Component& c, bool isMouseOver, bool isButtonDown, bool isOn)
{
    const auto face = buttonFaceColour (c, isMouseOver, isButtonDown, isOn);
    const auto w = c.getWidth(), h = c.getHeight();

    // The face fades out from its top to max(height, width / 2): at the middle it shows that
    // much less of itself.
    const auto shown = 1.0f - 0.5f * (float) h / (float) juce::jmax (1, juce::jmax (h, w / 2));
    // Made opaque first, so that the mixed result is opaque as well.
    const auto ground = c.findColour (StyleSheet::backgroundColourId).withAlpha (1.0f);
    return ground.overlaidWith (face.withMultipliedAlpha (shown));
}

void paintAsButton (juce::Graphics& g, juce::Component& c, bool isMouseOver, bool isButtonDown, bool isOn)
{
    const auto w = c.getWidth(), h = c.getHeight();
    // From 10 pixels up the corner radius below, h / 3 - 2, is at least 1.
    if (w < 10 || h < 10)
        return;

    const auto base = buttonFaceColour (c, isMouseOver, isButtonDown, isOn);

    const auto square = (bool) c.getProperties().getWithDefault ("square", false);
    const auto paintFace = [base, w, h, square] (juce::Graphics& fg)
    {
        // A button of 100 by 20 fades over 50 pixels, so its middle still shows 0.8 of the face,
        // the factor buttonGroundBehindText uses.
        fg.setGradientFill (juce::ColourGradient (base, (float) (w / 2), 0.0f,
                                                  base.withAlpha (0.0f), (float) (w / 2), (float) juce::jmax (h, w / 2), false));

        if (square)
            fg.fillRect (1, 1, juce::jmax (0, w - 2), juce::jmax (0, h - 2));
        else
            fg.fillRoundedRectangle (1.0f, 1.0f, (float) (w - 2), (float) (h - 2), (float) (h / 3 - 2));
    };

    // Windows of live views repaint their buttons on every frame: the face is laid from a
    // picture kept by the style sheet, by its colour, shape and size.
    auto* sheet = dynamic_cast<StyleSheet*> (&c.getLookAndFeel());
    if (sheet == nullptr)
    {
        paintFace (g);
        return;
    }

    FrameDigest key;
    // Hover, disabled state and position are already part of base, so they need no entries of
    // their own; the size goes to draw separately.
    key.add (KeptPictures::buttonFace).add (base).add (square);
    sheet->getKeptPictures().draw (g, {}, key.value(), w, h, false, paintFace);
}
