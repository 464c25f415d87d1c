/*
 * Splits one button into a left half that works the bound parameter and a right half that just
 * runs a callback. The look depends on onPredicate and pressedPredicate, which paint asks afresh;
 * the timer started in the constructor repaints regularly, so a change in their answers shows
 * without any notification. refreshColorsByState turns the parameter's colour into component
 * colours, which paint then looks up.
 */
#include "TriggerButton.h"

#include "PaintAsButton.h"
#include "StyleSheet.h"

TriggerButton::TriggerButton (MidiParam* p)
    : VQ_Button (p)
{
    // Both start out callable. An empty onPredicate is allowed but has its own look: paint then
    // draws the button less saturated.
    onPredicate = [] { return false; };
    pressedPredicate = [] { return false; };
    startTimer (66);
}

TriggerButton::~TriggerButton()
{
    stopTimer();
}

void TriggerButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.x < getWidth() / 2)
    {
        // The base handler runs onClick itself after changing the parameter, so returning here
        // keeps a left press from calling it twice.
        VQ_Button::mouseDown (e);
        return;
    }

    if (onClick != nullptr)
        onClick();

    repaint();
}

void TriggerButton::refreshColorsByState (bool on)
{
    auto* p = boundParam();
    if (p == nullptr || p->getParam() == nullptr)
        return;

    auto base = p->getParam()->getColor();
    if (! on)
        base = base.withMultipliedBrightness (0.5f).withMultipliedSaturation (0.5f);

    if (onPredicate != nullptr && onPredicate())
    {
        // Read from the look-and-feel, not from this component, because the next line overrides
        // the component's own accent. Reading that back would keep the grey of an earlier off
        // state.
        const auto a = on ? getLookAndFeel().findColour (StyleSheet::accentColourId) : juce::Colour (0xffd3d3d3).darker (0.4f);
        setColour (StyleSheet::accentColourId, a);
        base = a.withMultipliedLightness (0.7f);
    }

    if (pressedPredicate != nullptr)
        base = base.withMultipliedBrightness (1.3f);

    setColour (StyleSheet::raisedPanelColourId, base);
    setColour (juce::TextButton::buttonColourId, base.withMultipliedBrightness (0.5f));
    setColour (juce::TextButton::buttonOnColourId, base);
}

void TriggerButton::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto d = (float) (int) (0.4f * w);
    const auto on = onPredicate != nullptr && onPredicate();
    // Pressed comes from the predicate, not from the mouse button, and counts here only while the
    // button is also on.
    const auto pressed = on && pressedPredicate != nullptr && pressedPredicate();
    const auto hovered = isMouseOver();

    paintAsButton (g, *this, hovered, pressed, on);

    auto c = findColour (StyleSheet::raisedPanelColourId);
    if (on)
    {
        g.setColour (findColour (StyleSheet::accentColourId));
        g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, (float) (getHeight() / 3 - 2), 1.5f);
        c = c.withMultipliedLightness (1.2f);
    }
    if (onPredicate == nullptr)
        c = c.withMultipliedSaturation (0.5f);

    // For a 100 by 30 button d is 40, so the picture gets 32 by 18 pixels. On tiny buttons the
    // sizes stop at zero, and the isEmpty checks below then skip the drawing.
    const auto leftArea = [&] (float x) { return juce::Rectangle<float> (x, 6.0f, juce::jmax (0.0f, d - 8.0f), juce::jmax (0.0f, h - 12.0f)); };

    if (customPath.getLength() > 0.0f)
    {
        auto pathColour = c;
        // The path sinks to a faint black here because the play symbol is drawn over the same
        // area.
        if (pressed || hovered)
            pathColour = c.withMultipliedAlpha (0.33f).withBrightness (0.0f);
        if (onPredicate == nullptr)
            pathColour = pathColour.withMultipliedBrightness (0.5f).withMultipliedSaturation (0.5f);

        const auto area = leftArea (4.0f);
        if (! area.isEmpty())
        {
            g.setGradientFill (juce::ColourGradient (pathColour.withMultipliedAlpha (0.66f), 0.33f * w, 0.0f,
                                                     pathColour.withMultipliedAlpha (0.1f), 0.7f * w, 0.0f, false));
            g.strokePath (customPath, juce::PathStrokeType (1.5f),
                          customPath.getTransformToScaleToFit (area, false));
        }
    }

    // At rest a custom path stands alone; the play symbol and the parameter's icon or name join it
    // while the button is hovered or pressed.
    if (! (pressed || hovered) && ! customPath.isEmpty())
        return;

    // leftZone affects only this highlight; mouseDown splits the button at half its width.
    const auto hoveredLeft = hovered && (float) getMouseXYRelative().x < leftZone * w;
    if (pressedPredicate != nullptr && pressedPredicate())
        c = c.brighter (0.4f);

    // The play symbol belongs to the StyleSheet, so under another look-and-feel this part stays
    // undrawn.
    if (auto* style = dynamic_cast<StyleSheet*> (&getLookAndFeel()))
    {
        const auto& play = style->playIcon.getPath();
        const auto area = leftArea (6.0f);
        if (! area.isEmpty() && ! play.isEmpty())
        {
            const auto fit = play.getTransformToScaleToFit (area, false);
            g.setColour (c.withAlpha (pressed ? 1.0f : 0.25f));
            g.fillPath (play, fit);
            g.setColour (c.withAlpha (pressed || hoveredLeft ? 0.7f : 0.33f));
            g.strokePath (play, juce::PathStrokeType (1.5f), fit);
        }
    }

    auto* p = boundParam();
    if (p == nullptr || p->getParam() == nullptr)
        return;

    // If the chosen icon has an empty path, the component's name is drawn instead.
    auto icon = pressed ? p->getParam()->getOnIcon() : p->getParam()->getIcon();
    if (! icon->getPath().isEmpty())
    {
        icon->setStrokeFill (c);
        icon->drawWithin (g, { w / 2.0f, 2.0f, w / 2.0f - 8.0f, h - 4.0f }, juce::RectanglePlacement::centred,
                          hoveredLeft && ! pressed ? 0.5f : 1.0f);
        return;
    }

    g.setColour (c);
    g.setFont (juce::Font (13.0f, juce::Font::italic));
    g.drawText (getName(), juce::Rectangle<float> (w / 2.0f, 0.0f, w / 2.0f, h), juce::Justification::centred, true);
}
