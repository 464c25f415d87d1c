/*
 * Paints the linear, two-value and rotary sliders of StyleSheet through JUCE's look-and-feel
 * callbacks. Two-value sliders are drawn directly on every paint, while the other linear styles
 * and the rotary go through getKeptPictures() with a FrameDigest built from what the picture
 * shows. The linear path turns the value into a proportion, fills the track and then calls
 * drawLinearSliderThumb inside the same picture, so whatever the thumb reads has to be in that
 * digest too. Both kept paths measure the slider component itself for the picture's size.
 */
#include "StyleSheet.h"

namespace
{
    bool isTwoValue (juce::Slider::SliderStyle style) noexcept
    {
        return style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;
    }

    // The result runs from 0 at the minimum to 1 at the maximum and follows the slider's skew, so
    // it is a place along the track rather than a plain ratio of values.
    float proportionOf (juce::Slider& slider)
    {
        return (float) slider.valueToProportionOfLength (slider.getValue());
    }

    void drawTwoValueSlider (juce::Graphics& g, juce::LookAndFeel& lf, int x, int y, float minPos, float maxPos,
                             const juce::Slider& slider)
    {
        const auto w = slider.getWidth(), h = slider.getHeight();
        // Colours come from the look and feel here, so a colour set on one slider alone does not
        // show in the two-value form.
        auto range = lf.findColour (StyleSheet::textColourId).withAlpha (0.5f);
        auto marker = lf.findColour (StyleSheet::textColourId);

        g.setColour (lf.findColour (StyleSheet::deepBackgroundColourId).withAlpha (0.5f));
        g.fillRoundedRectangle ((float) x, (float) (y + h / 4), (float) w, (float) (h / 2), 4.0f);

        // Has to precede the drawing below. The range goes from 0.5 to 0.25 alpha, while the
        // markers keep their opacity and lose half their brightness.
        if (! slider.isEnabled())
        {
            range = range.withMultipliedAlpha (0.5f);
            marker = marker.withMultipliedBrightness (0.5f);
        }

        const auto d = std::abs (maxPos - minPos);

        if (slider.getSliderStyle() == juce::Slider::TwoValueVertical)
        {
            g.setColour (range);
            g.fillRoundedRectangle ((float) (x + w / 4), minPos, (float) (w / 2), d, 4.0f);
            g.setColour (marker);
            g.drawLine ((float) x, minPos, (float) (x + w), minPos, 3.0f);
            g.drawLine ((float) x, maxPos, (float) (x + w), maxPos, 3.0f);
        }
        else
        {
            g.setColour (range);
            g.fillRoundedRectangle (minPos, (float) (y + h / 4), d, (float) (h / 2), 4.0f);
            g.setColour (marker);
            g.drawLine (minPos, (float) y, minPos, (float) (y + h), 3.0f);
            g.drawLine (maxPos, (float) y, maxPos, (float) (y + h), 3.0f);
        }
    }
}

void StyleSheet::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                   float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                   juce::Slider& slider)
{
    slider.setAlpha (slider.isEnabled() ? 1.0f : 0.5f);

    // A two-value slider has no single current value, so it must leave before proportionOf calls
    // getValue.
    if (isTwoValue (style))
    {
        drawTwoValueSlider (g, *this, x, y, minSliderPos, maxSliderPos, slider);
        return;
    }

    const auto w = slider.getWidth(), h = slider.getHeight();
    const auto p = proportionOf (slider);

    // A range that spans zero fills from zero to the value, so a bipolar control reads as one.
    const auto z = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0 ? (float) slider.valueToProportionOfLength (0.0) : 0.0f;
    // Ordering the two ends lets one fill serve values on either side of zero. On an unskewed
    // range of -10 to 10, a value of -5 gives p 0.25 and z 0.5, so a 200 pixel wide track is
    // filled from 50 to 100. When zero is not strictly inside the range, z is 0 and the fill
    // starts at the low end.
    const auto lo = juce::jmin (z, p), hi = juce::jmax (z, p);
    const auto vertical = slider.isVertical();
    const auto groove = slider.findColour (juce::Slider::backgroundColourId);
    const auto fill = slider.findColour (juce::Slider::trackColourId);

    // Laid from a picture kept by everything it shows (the thumb's colours follow the
    // slider's place in its parent).
    FrameDigest key;
    // Anything new that the painter or the thumb reads must be added here, or a change in it would
    // not select a new picture. The slider positions passed in are left out because the picture
    // takes its position from p and the thumb ignores the minimum and maximum ones.
    key.add (KeptPictures::linearSlider).add (p).add (z).add ((int) style).add (vertical).add (groove).add (fill)
        .add (x).add (y).add (width).add (height).add (slider.getX())
        .add (slider.findColour (backgroundColourId)).add (slider.findColour (raisedPanelColourId))
        .add (slider.findColour (panelColourId)).add (slider.findColour (textColourId));

    getKeptPictures().draw (g, {}, key.value(), w, h, false, [&] (juce::Graphics& pg)
    {
        pg.setColour (groove);
        if (vertical)
            pg.fillRect ((float) (w / 4), 0.0f, (float) (w / 2), (float) h);
        else
            pg.fillRect (0.0f, (float) (h / 4), (float) w, (float) (h / 2));

        pg.setColour (fill);
        // Y grows downwards, so the vertical fill starts at 1 - hi: with h 200, lo 0.25 and hi 0.5
        // it covers 100 to 150.
        if (vertical)
            pg.fillRect ((float) (w / 4), (float) h * (1.0f - hi), (float) (w / 2), (float) h * (hi - lo));
        else
            pg.fillRect (lo * (float) w, (float) (h / 4), (hi - lo) * (float) w, (float) (h / 2));

        // The position is recomputed from p over the whole component, in place of sliderPos, to
        // agree with the fill and the key.
        drawLinearSliderThumb (pg, x, y, width, height, p * (float) (vertical ? h : w), minSliderPos, maxSliderPos, style, slider);
    });
}

void StyleSheet::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                             juce::Slider::SliderStyle, juce::Slider&)
{
    g.setColour (juce::Colour (0xff008000));
    g.fillRect (x, y, width, height);
}

void StyleSheet::drawLinearSliderThumb (juce::Graphics& g, int, int y, int width, int height, float sliderPos, float, float,
                                        juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style == juce::Slider::LinearBar)
    {
        g.setColour (juce::Colours::white.withAlpha (0.66f));
        const auto lineX = (float) (int) sliderPos;
        g.drawLine (lineX, (float) (y + 2), lineX, (float) (height - 2));
    }

    // The hue turns slightly with the slider's x in its parent: at x 300 the shift is 330 / 15000,
    // or 0.022 of the colour wheel.
    const auto shift = (float) slider.getX() * 1.1f / 15000.0f;
    const auto bg = slider.findColour (backgroundColourId).withRotatedHue (shift);
    const auto raised = slider.findColour (raisedPanelColourId).withRotatedHue (shift);
    const auto panel = slider.findColour (panelColourId).withRotatedHue (shift);
    const auto text = slider.findColour (textColourId).withRotatedHue (shift);

    if (style == juce::Slider::LinearHorizontal)
    {
        // A vertical pill riding a horizontal track, never leaving the slider.
        const auto u = height / 4;
        // u is half the pill's width. With height 40 and width 200 the centre stays within 10 to
        // 190. The jmax keeps the upper limit from falling below the lower one on a very narrow
        // slider.
        const auto cx = (float) juce::jlimit (u, juce::jmax (u, width - u), (int) sliderPos);
        const auto hf = (float) height;

        juce::ColourGradient body (raised, cx, 0.0f, panel, cx, hf, false);
        // The same colour at 0.3 and 0.6 leaves a flat band between the two blends.
        body.addColour (0.3, bg);
        body.addColour (0.6, bg);
        g.setGradientFill (body);
        g.fillRoundedRectangle (cx - (float) u, 0.0f, (float) (height / 2), hf, 6.0f);

        g.setGradientFill (juce::ColourGradient (bg, 0.0f, 0.0f, raised, 0.0f, hf, false));
        const auto k = (float) (height / 6);
        for (int i = -2; i <= 2; ++i)
            g.drawLine (cx + (float) i * k, 4.0f, cx + (float) i * k, hf - 4.0f, 0.7f);

        // The last argument makes this gradient radial, so the outline is brightest at the pill's
        // top right and fades with distance.
        g.setGradientFill (juce::ColourGradient (text, cx + (float) u, 0.0f, bg, cx + (float) u, hf, true));
        g.drawRoundedRectangle (cx - (float) u, 1.0f, (float) (height / 2), hf - 2.0f, 6.0f, 0.5f);
        return;
    }

    // A horizontal cap on a vertical slider.
    const auto t = juce::jmin (width, 35), u = t / 4;
    // The cap reaches u above and below its centre. Without this exit the limits given to jlimit
    // could cross: with u 8, a height of 16 or less draws no cap.
    if (u >= height - u)
        return;

    // Taken from the value again, since sliderPos is not inverted for vertical sliders. At height
    // 100 and u 8, a proportion of 0.25 puts the centre at 75, and 1.0 is held at 8.
    const auto cy = (float) (int) juce::jlimit ((float) u, (float) (height - u), (1.0f - proportionOf (slider)) * (float) height);
    const auto xl = (float) (width / 2 - t / 2);

    g.setGradientFill (juce::ColourGradient (text, 0.0f, cy - (float) u, bg, 0.0f, cy, false));
    g.fillRoundedRectangle (xl, cy - (float) u, (float) t, (float) u, 4.0f);
    g.setGradientFill (juce::ColourGradient (bg, 0.0f, cy, panel, 0.0f, cy + (float) u, false));
    g.fillRoundedRectangle (xl, cy, (float) t, (float) u, 4.0f);

    g.setColour (bg);
    // Starting t / 8 above the centre with a height of u sets the outline astride the seam of the
    // two halves: for t 35 it runs from cy - 4 to cy + 4.
    g.drawRoundedRectangle (xl + 3.0f, cy - (float) (t / 8), (float) (t - 6), (float) u, 4.0f, 1.0f);
}

void StyleSheet::drawRotarySlider (juce::Graphics& g, int, int, int, int, float, float rotaryStartAngle,
                                   float rotaryEndAngle, juce::Slider& slider)
{
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);

    const auto w = slider.getWidth(), h = slider.getHeight();
    const auto p = proportionOf (slider);
    const auto deep = slider.findColour (deepBackgroundColourId);
    const auto raised = slider.findColour (raisedPanelColourId);
    const auto text = slider.findColour (textColourId);
    const auto name = slider.getName();
    const auto value = slider.getTextFromValue (slider.getValue());

    // Laid from a picture kept by everything it shows: the arcs and texts are painted only
    // when one of these changes.
    FrameDigest key;
    // The formatted text is keyed beside p because the same value can be worded differently.
    key.add (KeptPictures::rotarySlider).add (p).add (rotaryStartAngle).add (rotaryEndAngle).add (deep).add (raised).add (text)
        .add (name).add (value);

    getKeptPictures().draw (g, {}, key.value(), w, h, false, [&] (juce::Graphics& pg)
    {
        // The inset is half the 6 pixel stroke, so the arc's outer edge just meets the component's
        // bounds.
        const auto area = juce::Rectangle<float> (3.0f, 3.0f, (float) (w - 6), (float) (h - 6));
        const juce::PathStrokeType stroke (6.0f);

        juce::Path track;
        track.addArc (area.getX(), area.getY(), area.getWidth(), area.getHeight(), rotaryStartAngle, rotaryEndAngle, true);
        pg.setColour (deep);
        pg.strokePath (track, stroke);

        juce::Path valueArc;
        // The sweep is the same share of the full arc as p: from 4 to 8 radians, p 0.25 ends at 5.
        valueArc.addArc (area.getX(), area.getY(), area.getWidth(), area.getHeight(), rotaryStartAngle,
                         rotaryStartAngle + p * (rotaryEndAngle - rotaryStartAngle), true);
        pg.setColour (raised);
        pg.strokePath (valueArc, stroke);

        pg.setColour (text.withAlpha (0.6f));
        // The name is centred in the top half and the value in the full height, so at h 80 they
        // sit around y 20 and 40.
        pg.drawText (name, 0, 0, w, h / 2, juce::Justification::centred, true);
        pg.setColour (text);
        pg.drawText (value, 0, 0, w, h, juce::Justification::centred, true);
    });
}
