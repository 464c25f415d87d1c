/*
 * Binds one parameter to a control that draws itself as an icon button, bar, fader or knob. A
 * change of the parameter arrives in changeListenerCallback, waits for the shared refresh driver,
 * and comes back through showChange to refreshUI, which updates the enabled state and repaints.
 * Painting first settles the palette and the three slider colours, then picks a painter by range,
 * style and shape; the painters rely on that order, because they read those colours and use the
 * value object without testing it. Colour lookups and knob layers are cached behind stale flags,
 * so whatever alters them must set the flag.
 */
#include "VQ_Slider.h"

#include "StyleSheet.h"
#include "WindowShowing.h"

VQ_Slider::VQ_Slider (MidiParam* p)
{
    if (p != nullptr)
    {
        setName (p->getName());
        label.setName (p->getName());
    }

    setRepaintsOnMouseActivity (true);
    glow.setGlowProperties (0.0f, juce::Colours::lightblue);
    setComponentEffect (nullptr);
    setOpaque (false);
    setWantsKeyboardFocus (true);

    addAndMakeVisible (label);
    label.setJustificationType (juce::Justification::centred);
    label.setWantsKeyboardFocus (false);
    label.addListener (this);

    // With a null parameter this finds nothing to bind, since the reference starts out null too,
    // and only the label is refreshed.
    setMidiParam (p, true);
    refreshUI();
    refreshDriver->add (*this);
}

VQ_Slider::~VQ_Slider()
{
    refreshDriver->remove (*this);
    setComponentEffect (nullptr);

    // The reference is weak: a parameter destroyed before this control reads as null here, and
    // there is nothing left to unsubscribe from.
    if (auto* p = param.get())
        p->removeChangeListener (this);

    label.removeListener (this);
}

//==============================================================================
void VQ_Slider::setMidiParam (MidiParam* p, bool rename)
{
    // Passing the parameter already bound leaves the listener and value object alone; only the
    // naming below runs.
    if (p != param.get())
    {
        if (auto* old = param.get())
            old->removeChangeListener (this);

        // Must precede referTo, which works on the bound parameter and not on an argument.
        param = p;

        if (p != nullptr)
        {
            p->addChangeListener (this);
            referTo (p->getParam());
        }

        refreshUI();
    }

    // referTo empties the control's name when the parameter has no value object, so with rename
    // the name is put back here. Without it the name stays empty and refreshLabel falls back to
    // the parameter's own.
    if (auto* bound = param.get(); bound != nullptr && rename && bound->getName() != getName())
    {
        setName (bound->getName());
        refreshLabel();
    }

    refreshLabel();
}

// Does nothing while unbound. A null value object is not passed on to the parameter: it only
// clears the control's name, so that the label shows the parameter's name instead.
void VQ_Slider::referTo (ParameterValueObject* v)
{
    auto* p = param.get();
    if (p == nullptr)
        return;

    if (v == nullptr)
    {
        if (getName().isNotEmpty())
            setName ({});
        refreshLabel();
        return;
    }

    p->setParam (v, true);
    refreshUI();
    // Applied at once, even during a press, whereas refreshUI leaves enablement alone until the
    // button is up.
    setEnabled (allowed && (bool) v->enabled.getValue());
}

void VQ_Slider::refreshUI()
{
    auto* p = param.get();
    if (p == nullptr || p->getParam() == nullptr)
        return;

    // (The parameter's normalisable range is its value object's own range, so its skew needs
    // no copying here.)
    if (linkedParams != nullptr)
    {
        // Only a control with linked parameters takes over its parameter's name on each refresh;
        // others keep the name they were given, which may differ from the parameter's.
        if (p->getName() != getName())
        {
            setName (p->getName());
            refreshLabel();
        }
        refreshLabel();
    }

    if (! isMouseButtonDown())
        showEnablement();

    repaint();
}

void VQ_Slider::setAllowed (bool shouldBeAllowed)
{
    allowed = shouldBeAllowed;

    // A press under way keeps the control until its release, which shows the state anew.
    if (! isMouseButtonDown())
        showEnablement();
}

// An unbound control keeps whatever enabled state it had.
void VQ_Slider::showEnablement()
{
    if (const auto* p = param.get())
        setEnabled (allowed && p->isEnabled());
}

void VQ_Slider::refreshLabel()
{
    auto text = getName();
    if (text.isEmpty())
        if (auto* p = param.get())
            text = p->getName();

    label.setName (text);
    label.refreshSliderLink (this);

    // While the label shows a value its text is left alone, so a refresh in the middle of a drag
    // does not replace the number with the name.
    if (! label.isShowingValue())
        label.setText (text, juce::dontSendNotification);

    label.setVisible (showLabel);
    copyColoursToLabel();

    // A new name may need another line over a fader.
    if (sliderStyle != juce::Slider::RotaryHorizontalVerticalDrag && getHeight() > getWidth())
        label.setSize (getWidth(), label.heightOverFader (getWidth()));
}

void VQ_Slider::copyColoursToLabel()
{
    // Only colours set on this control itself are copied; for the rest the label keeps its own
    // lookup, so a look and feel can still decide them.
    for (auto id : { (int) juce::Label::textColourId, (int) juce::TextEditor::textColourId, (int) juce::TextEditor::backgroundColourId,
                     (int) juce::TextEditor::highlightColourId, (int) juce::TextEditor::highlightedTextColourId })
        if (isColourSpecified (id))
            label.setColour (id, findColour (id));
}

void VQ_Slider::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // However often the parameter moved since the last tick, the knob is shown anew once.
    refreshDriver->refreshSoon (*this);
}

void VQ_Slider::showChange()
{
    refreshUI();
}

void VQ_Slider::setSkewFactor (double s)
{
    if (auto* p = param.get(); p != nullptr && p->getParam() != nullptr)
        p->setSkewFactor (s);
}

// The wish is stored apart from the label's visibility: asked for while the control is hidden, the
// label stays hidden until setVisible (true) combines both.
void VQ_Slider::setLabelShown (bool shouldShow)
{
    showLabel = shouldShow;
    label.setVisible (shouldShow && isVisible());
}

void VQ_Slider::setVisible (bool shouldBeVisible)
{
    ColorShiftingComponent::setVisible (shouldBeVisible);
    label.setVisible (shouldBeVisible && showLabel);
}

void VQ_Slider::toggleInverted()
{
    if (auto* p = param.get())
    {
        p->setInverted (! p->isInverted());
        repaint();
    }
}

float VQ_Slider::getValue() const noexcept
{
    auto* p = param.get();
    return p != nullptr ? p->getValue() : 0.0f;
}

// Uses the parameter's whole range with its skew, not the current range. In an unskewed range of
// 20 to 120, a plain value of 45 gives 0.25.
double VQ_Slider::valueToProportionOfLength (double plainValue) const
{
    auto* p = param.get();
    if (p == nullptr || p->getParam() == nullptr)
        return 0.0;

    return juce::jlimit (0.0, 1.0, (double) p->getNormalisableRange().convertTo0to1 ((float) plainValue));
}

double VQ_Slider::proportionOfLengthToValue (double proportion) const
{
    auto* p = param.get();
    if (p == nullptr || p->getParam() == nullptr)
        return 0.0;

    return p->getNormalisableRange().convertFrom0to1 ((float) proportion);
}

// Judged by the current range, so an integer parameter of 0 to 4 narrowed to 0 to 1 turns into a
// button at the next paint, while a continuous 0 to 1 parameter stays a knob or bar.
bool VQ_Slider::isButtonMode() const
{
    auto* p = param.get();
    if (p == nullptr || p->getParam() == nullptr)
        return false;

    const auto& r = p->getParam()->getCurrentRange();
    return r.start == 0.0f && r.end == 1.0f && p->getParam()->isIntegerOnly();
}

juce::String VQ_Slider::getCustomPrefix() const
{
    auto* p = param.get();
    return p != nullptr ? p->customPrefix : juce::String();
}

juce::String VQ_Slider::getUnits() const
{
    auto* p = param.get();
    return p != nullptr ? p->getUnits() : juce::String();
}

// Alpha applies to child components as well, so the label dims together with the control.
void VQ_Slider::enablementChanged()
{
    setAlpha (isEnabled() ? 1.0f : 0.5f);
}

void VQ_Slider::lookAndFeelChanged()
{
    paletteStale = true;
    copyColoursToLabel();
    markLayersDirty();
    repaint();
}

void VQ_Slider::colourChanged()
{
    paletteStale = true;
}

// A new parent can bring another inherited look and feel, and with it other colours.
void VQ_Slider::parentHierarchyChanged()
{
    paletteStale = true;
}

// The lookup waits until paint asks for it, so several colour or hierarchy changes in a row cost
// one round of findColour calls.
void VQ_Slider::refreshPalette()
{
    if (! paletteStale)
        return;

    paletteStale = false;
    palette = { findColour (StyleSheet::deepBackgroundColourId), findColour (StyleSheet::raisedPanelColourId),
                findColour (StyleSheet::backgroundColourId), findColour (StyleSheet::panelColourId),
                findColour (StyleSheet::textColourId) };
    copyColoursToLabel();
}

// A knob's highlight layer points toward the top centre of the screen, so a move without a resize
// must still repaint; the knob painter then compares its screen position and redraws that layer.
void VQ_Slider::moved()
{
    colourChanged();
    repaint();
}

bool VQ_Slider::isModulated() const
{
    const auto* p = param.get();
    return p != nullptr && p->getParam() != nullptr && p->isAutomating();
}

void VQ_Slider::showModulation()
{
    // A modulated parameter shows its modulation: repaint when that moved, and only while shown.
    auto* p = param.get();
    if (p == nullptr || ! WindowShowing::isShowing (*this))
        return;

    // The last value starts as NaN, which equals nothing, so the first call while shown repaints.
    // A hidden control returns before storing anything, so a change missed meanwhile is still
    // noticed once it is shown.
    if (const auto shown = p->getVisualModValue(); shown != lastShownModulation)
    {
        lastShownModulation = shown;
        repaint();
    }
}

// Marks only the rendered images; the parsed drawables stay until the knob's colour changes.
void VQ_Slider::markLayersDirty() noexcept
{
    for (auto& layer : knobLayers)
        layer.dirty = true;
}

//==============================================================================
void VQ_Slider::resized()
{
    const auto w = getWidth(), h = getHeight();
    if (w == 0 || h == 0)
        return;

    if (sliderStyle != juce::Slider::RotaryHorizontalVerticalDrag)
    {
        label.setBounds (0, 0, w, h > w ? label.heightOverFader (w) : 15);
    }
    else
    {
        // The layer images are as large as the control, so a new size makes all of them stale.
        markLayersDirty();

        const auto ratio = (float) w / (float) h;
        // A knob gets a 20 pixel label strip below its dial: at 60 by 80 the strip starts at (int)
        // (0.97 * 52 + 2) = 52. Bars and very low controls have no room for that, so their label
        // covers the whole area.
        if (forceRotary || (ratio > 0.5f && ratio < 2.0f && h >= 36))
            label.setBounds (0, (int) (0.97f * (float) juce::jmin (h - 17, w - 8) + 2.0f), w, 20);
        else
            label.setBounds (0, 0, w, h);

        label.setJustificationType (juce::Justification::centred);
    }

    colourChanged();
}

void VQ_Slider::paint (juce::Graphics& g)
{
    auto* p = param.get();
    if (p == nullptr)
    {
        g.fillAll (findColour (StyleSheet::deepBackgroundColourId).withAlpha (0.75f));
        return;
    }

    refreshColors();
    refreshPalette();

    const auto w = getWidth(), h = getHeight();
    if (w < 5 || h < 5)
        return;

    const auto hot = isMouseOverOrDragging (true) && isEnabled();
    auto* valueObject = p->getParam();

    const auto base = valueObject != nullptr && valueObject->hasColor() ? valueObject->getColor() : palette.raised;
    auto c = base.withBrightness (0.75f);
    if (! isEnabled())
        c = c.withMultipliedSaturation (0.5f);

    // Hover and learn tints from the previous paint are still in sliderColour, so this also
    // restores the plain colour. refreshSVGs must run before the tints below are applied: it
    // compares with the colour the layers were built in, and so does not parse the art again on
    // every hover.
    if (c != sliderColour)
    {
        sliderColour = c;
        refreshSVGs();
    }

    // From a brightness of 0.75 the three colours step down to 0.5 and 0.25; hovering raises them
    // to about 0.975, 0.65 and 0.325.
    darkColour = sliderColour.withBrightness (0.5f);
    darkerColour = sliderColour.withBrightness (0.25f);
    if (hot)
    {
        darkColour = darkColour.withMultipliedBrightness (1.3f);
        darkerColour = darkerColour.withMultipliedBrightness (1.3f);
        sliderColour = sliderColour.withMultipliedBrightness (1.3f);
    }

    // Every painter below dereferences the value object, so a parameter without one has to stop
    // here.
    if (valueObject == nullptr)
    {
        g.setColour (palette.deep.withAlpha (0.5f));
        g.fillRect (2, 2, w - 4, h - 4);
        return;
    }

    // Orange marks a parameter that already has a mapping, green one that has none yet. Coming
    // after refreshSVGs, the tint reaches arcs, bars and faders but not the vector layers.
    if (p->isMidiLearnEnabled())
    {
        const auto tint = p->isMappedToMidi() ? juce::Colours::orange : juce::Colours::green;
        darkColour = darkColour.interpolatedWith (tint, 0.3f);
        darkerColour = darkerColour.interpolatedWith (tint, 0.3f);
        sliderColour = sliderColour.interpolatedWith (tint, 0.3f);
    }

    // The order matters: a two-state parameter is a button whatever its style, and shape counts
    // only in the knob family. A control of 100 by 50 becomes a horizontal bar, 50 by 100 is still
    // a knob, and 50 by 101 becomes a vertical bar.
    if (isButtonMode())
        paint_button (g);
    else if (sliderStyle != juce::Slider::RotaryHorizontalVerticalDrag)
        paint_linear (g);
    else if (2 * h <= w && ! forceRotary)
        paint_bar (g, false);
    else if (h > 2 * w && ! forceRotary)
        paint_bar (g, true);
    else
        paint_rotary_SVG (g);
}

//==============================================================================
void VQ_Slider::paint_button (juce::Graphics& g)
{
    // refreshLabel makes the label visible again, so it is hidden on each paint; a button higher
    // than 24 pixels draws its name itself.
    label.setVisible (false);

    auto area = getLocalBounds();
    if (getHeight() > 24)
    {
        g.setColour (palette.text.withMultipliedAlpha (0.7f));
        g.setFont (10.0f);
        g.drawText (getName(), 0, 0, getWidth(), 10, juce::Justification::centred, true);
        area.removeFromTop (juce::jmin (12, getHeight()));
    }

    auto* valueObject = param->getParam();
    const auto icon = getValue() == 1.0f ? valueObject->getOnIcon() : valueObject->getIcon();

    // A switch whose parameter brings no icon of its own shows as a power button, so that its
    // name never floats over an empty place.
    if (icon->getPath().isEmpty())
        if (auto* sheet = dynamic_cast<StyleSheet*> (&getLookAndFeel()))
            icon->setPath (sheet->powerIcon.getPath());
    icon->drawWithin (g, juce::Rectangle<float> ((float) area.getX() + 2.0f, (float) area.getY() + 2.0f,
                                                 (float) juce::jmax (area.getWidth() - 4, 0), (float) juce::jmax (area.getHeight() - 4, 0)),
                      juce::RectanglePlacement::onlyReduceInSize, 1.0f);
}

void VQ_Slider::paint_bar (juce::Graphics& g, bool vertical)
{
    // Laid out along x; a vertical bar fills from the bottom up, each rectangle turned into
    // place here rather than through a turned context, which would send every fill through
    // the renderer's path filler.
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto length = vertical ? h : w, thickness = vertical ? w : h;
    // For a vertical bar 20 wide and 100 high at value 0.5, the fill (0.5, 0.5, 48.5, 19) becomes
    // (0.5, 51, 19, 48.5), which ends half a pixel above the bottom.
    const auto place = [vertical, h] (juce::Rectangle<float> r)
    {
        return vertical ? juce::Rectangle<float> (r.getY(), h - r.getRight(), r.getHeight(), r.getWidth()) : r;
    };
    const auto at = [vertical, h] (float x) { return vertical ? juce::Point<float> (0.0f, h - x) : juce::Point<float> (x, 0.0f); };

    const auto deep = palette.deep;
    g.setColour (deep);
    g.fillRect (place ({ 0.5f, 0.5f, juce::jmax (length - 1.0f, 0.0f), juce::jmax (thickness - 1.0f, 0.0f) }));

    auto* p = param.get();
    const auto v = getValue();
    const auto m = p->getVisualModValue();
    const auto filled = juce::jmax (juce::jmax ((length - 1.0f) * v, 0.0f) - 1.0f, 0.0f);
    const auto fill = place ({ 0.5f, 0.5f, filled, juce::jmax (thickness - 1.0f, 0.0f) });

    g.setColour (darkColour.withMultipliedBrightness (0.9f));
    g.fillRect (fill);

    // Recording takes precedence: the red overlay replaces the modulation strip.
    if (p->getParam()->isBeingRecorded())
    {
        g.setColour (juce::Colours::red.withAlpha (0.5f));
        g.fillRect (fill);
    }
    else if (m != 0.0f)
    {
        const auto p0 = v * length;
        const auto p1 = juce::jlimit (0.0f, 1.0f, v + m) * length;
        // The strip is cut at the bar's end but the gradient is not: at value 0.8 with modulation
        // 0.4 on a length of 100, the strip covers 80 to 100 while the fade runs on to 120, so it
        // stops at half strength.
        g.setGradientFill (juce::ColourGradient (p->modColour.withAlpha (0.0f), at (p0), p->modColour.withAlpha (0.33f), at ((v + m) * length), false));
        const auto strip = place ({ juce::jmin (p0, p1), 0.0f, std::abs (p1 - p0), thickness });
        g.fillRect (strip);
        g.drawRect (strip, 2.0f);
    }

    g.setColour (deep.withAlpha (0.33f));
    g.drawRect (place ({ 0.0f, 0.0f, length, thickness }), 3.0f);
}

void VQ_Slider::paint_linear (juce::Graphics& g)
{
    auto* p = param.get();
    const auto v = getValue();
    const auto m = p->getVisualModValue();

    // The key must hold everything paintLinearFace reads apart from the size, which is passed
    // separately; a value left out would leave an old picture on screen. Hover and learn tints
    // enter through darkerColour.
    faderFace.key().add (v).add (m).add (label.getHeight()).add (darkerColour).add (p->modColour)
        .add (palette.deep).add (palette.background).add (palette.panel).add (palette.raised);
    faderFace.drawPainted (g, getWidth(), getHeight(), [this, v, m] (juce::Graphics& fg) { paintLinearFace (fg, v, m); });
}

void VQ_Slider::paintLinearFace (juce::Graphics& g, float v, float m)
{
    const auto bg = palette.deep;
    auto* p = param.get();
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (getWidth() > getHeight())
    {
        const juce::Rectangle<float> track (2.0f, h / 2.0f - 5.0f, w - 4.0f, 10.0f);
        g.setColour (bg.withAlpha (0.75f));
        g.fillRoundedRectangle (track, 5.0f);
        g.setGradientFill (juce::ColourGradient (palette.background, 0.0f, track.getY(),
                                                 palette.panel, 0.0f, track.getBottom(), false));
        g.drawRoundedRectangle (track, 5.0f, 1.0f);

        // Keeps the 12 pixel thumb inside the control: at a width of 100, value 0 puts it at 0,
        // 0.5 at 44 and 1 at 88.
        const auto x = v * w < 6.0f ? 0.0f : juce::jmin (v * w, w - 6.0f) - 6.0f;
        const juce::Rectangle<float> thumb (x, 1.0f, 12.0f, h - 2.0f);
        g.setColour (palette.background);
        g.fillRoundedRectangle (thumb, 5.0f);
        g.setGradientFill (juce::ColourGradient (palette.raised, 0.0f, thumb.getY(),
                                                 bg, 0.0f, thumb.getBottom(), false));
        g.drawRoundedRectangle (thumb, 5.0f, 1.0f);
        g.setGradientFill (juce::ColourGradient (bg, 0.0f, thumb.getY(), palette.raised,
                                                 0.0f, thumb.getBottom(), false));
        g.drawRoundedRectangle (x + 1.0f, 2.0f, 10.0f, h - 4.0f, 4.0f, 1.0f);
        return;
    }

    if (getHeight() < 28)
        return;

    const auto labelHeight = (float) label.getHeight();
    const auto top = labelHeight + 2.0f;
    const auto length = (h - 4.0f) - labelHeight;
    // Below 20 pixels of travel under the label, nothing of the fader is drawn.
    if (length < 20.0f)
        return;

    const juce::Rectangle<float> track (w / 2.0f - 3.0f, top, 6.0f, length);
    g.setColour (bg.withAlpha (0.66f));
    g.fillRoundedRectangle (track, 3.0f);
    const auto b = bg.getBrightness();
    // fmod wraps the brightness so the rim stands out from dark and light backgrounds alike: 0.1
    // gives 0.4 and 0.6, while 0.8 gives 0.1 and 0.3.
    g.setGradientFill (juce::ColourGradient (bg.withBrightness (std::fmod (b + 0.3f, 1.0f)), 0.0f, top,
                                             bg.withBrightness (std::fmod (b + 0.5f, 1.0f)), 0.0f, top + length, false));
    g.drawRoundedRectangle (track, 3.0f, 1.3f);

    const auto thumbHeight = (float) juce::jmax (getHeight() / 20, 10);
    const auto lowest = thumbHeight / 2.0f + labelHeight + 1.0f;
    // The thumb stays between the label and the bottom edge. With height 100, label 15 and thumb
    // 10, the centre is held within 21 to 94, although the track runs from 17 to 98. The inner
    // jmax keeps the upper limit from falling below the lower one, which jlimit requires.
    const auto centre = juce::jlimit (lowest, juce::jmax (lowest, h - thumbHeight / 2.0f - 1.0f), top + length * (1.0f - v));

    if (m != 0.0f)
    {
        // Clamped to the track, not to the thumb's limits, so full modulation reaches the track's
        // very end. The strip starts at the thumb's centre and is drawn first, so the thumb covers
        // its beginning.
        const auto ym = top + length * juce::jlimit (0.0f, 1.0f, 1.0f - (v + m));
        g.setGradientFill (juce::ColourGradient (p->modColour.withAlpha (0.0f), 0.0f, centre,
                                                 p->modColour.withAlpha (0.5f), 0.0f, ym, false));
        const juce::Rectangle<float> strip (track.getX() + 1.0f, juce::jmin (centre, ym), 4.0f, std::abs (centre - ym));
        g.fillRect (strip);
        g.drawRect (strip, 2.0f);
    }

    const juce::Rectangle<float> thumb (0.0f, centre - thumbHeight / 2.0f, w - 2.0f, thumbHeight);
    const auto gx = (w - 2.0f) / 2.0f + 1.0f;
    const auto y0 = centre + 0.1f * thumbHeight, y1 = centre + 0.8f * thumbHeight;
    // Usually far more than the thumb can take; JUCE limits a corner to half the rectangle's size,
    // which gives the thumb fully rounded ends.
    const auto corner = (float) (getHeight() / 3);
    const auto thumbEnd = palette.background.withAlpha (0.6f);

    g.setGradientFill (juce::ColourGradient (darkerColour.withAlpha (0.9f), gx, y0, thumbEnd, gx, y1, false));
    g.fillRoundedRectangle (thumb, corner);
    g.setGradientFill (juce::ColourGradient (palette.raised.withMultipliedBrightness (1.25f),
                                             gx, y0, thumbEnd, gx, y1, false));
    g.drawRoundedRectangle (thumb, corner, 1.25f);
}
