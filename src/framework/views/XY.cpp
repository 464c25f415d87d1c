/*
 * Binds the pad to a pair of parameters, writes pointer positions into them and paints a glow from
 * their values. Setting a referencer, or a change message from it, leads to refreshUI, which
 * passes the chain's pair to linkXY. Mouse events write through setXY, and paint reads the values
 * back from the parameters, so the pad stores no position of its own.
 */
#include "XY.h"

#include "ui/style/StyleSheet.h"

XY::XY()
{
    // The sliders get no clicks of their own: a press over one goes to the pad.
    setInterceptsMouseClicks (true, false);
    setRepaintsOnMouseActivity (true);
    addAndMakeVisible (xSlider);
    addAndMakeVisible (ySlider);
    pressed.addListener (this);
    refreshUI();
}

XY::~XY()
{
    pressed.removeListener (this);
    animator.cancelAllAnimations (false);

    if (fxRef != nullptr)
        fxRef->removeChangeListener (this);
}

// The old referencer is left before the assignment, which may drop the last reference to it. Null
// only detaches: refreshUI then returns early and the parameters bound last stay bound.
void XY::setFXRef (EffectsReferencer* referencer)
{
    if (fxRef != nullptr)
        fxRef->removeChangeListener (this);

    fxRef = referencer;

    if (fxRef != nullptr)
        fxRef->addChangeListener (this);

    refreshUI();
}

void XY::refreshUI()
{
    auto* host = fxRef != nullptr ? fxRef->effectsHost.get() : nullptr;
    if (host == nullptr)
        return;

    setName (host->getName());
    linkXY (host->getMidiParam (0), host->getMidiParam (1));
    xSlider.linkedParams = host;
    ySlider.linkedParams = host;
}

void XY::linkXY (MidiParam* x, MidiParam* y)
{
    xParam = x;
    yParam = y;
    xSlider.setMidiParam (x, false);
    ySlider.setMidiParam (y, false);
    repaint();
}

void XY::setXY (float x, float y)
{
    auto* px = xParam.get();
    auto* py = yParam.get();
    if (px == nullptr || py == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    // The 20 pixels of the vertical slider's strip are left of the pad's own area.
    px->updateValue (juce::jlimit (0.0f, 1.0f, (x - 20.0f) / (float) getWidth()), true, 0.0);
    // Screen y grows downwards, so it is flipped: on a pad 100 high, y = 25 gives 0.75. A drag may
    // leave the pad, hence the limits.
    py->updateValue (juce::jlimit (0.0f, 1.0f, 1.0f - y / (float) getHeight()), true, 0.0);
}

void XY::fadeSliders (float alpha, int ms)
{
    // The target bounds are the current ones, so only the opacity moves.
    for (auto* s : { &xSlider, &ySlider })
        animator.animateComponent (s, s->getBounds(), alpha, ms, false, 1.0, 1.0);
}

void XY::mouseDown (const juce::MouseEvent& e)
{
    pressed = true;
    setXY (e.position.x, e.position.y);
    fadeSliders (0.0f, 1000);
    repaint();
}

void XY::mouseDrag (const juce::MouseEvent& e)
{
    setXY (e.position.x, e.position.y);
    repaint();
}

void XY::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    fadeSliders (1.0f, 2000);
}

void XY::resized()
{
    const auto w = getWidth(), h = getHeight();
    ySlider.setBounds (5, 5, 10, h - 15);
    xSlider.setBounds (15, h - 15, w - 20, 10);
}

void XY::paint (juce::Graphics& g)
{
    auto* px = xParam.get();
    auto* py = yParam.get();
    if (px == nullptr || py == nullptr || px->getParam() == nullptr || py->getParam() == nullptr)
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto x = px->getValue(), y = py->getValue();
    const auto text = findColour (StyleSheet::textColourId);
    const auto cA = text.withRotatedHue (-0.05f), cB = text.withRotatedHue (0.1f);
    // Distance from the middle of the X range: 0 at x = 0.5, 0.5 at x = 0.25 and 1 at either end,
    // so the colour runs from cA in the middle to cB at both ends.
    const auto f = 2.0f * std::abs (x - 0.5f);
    const auto c = cA.interpolatedWith (cB, f);
    // The mirrored point is the first one reflected through the centre: on a 200 by 100 pad,
    // values 0.25 and 0.25 give (50, 75) and (150, 25).
    const juce::Point<float> point (x * w, (1.0f - y) * h), mirrored ((1.0f - x) * w, y * h);

    juce::ColourGradient glow (c.withAlpha (0.2f), point, c.withAlpha (0.0f), { (float) (getWidth() * 2 / 3), (float) (getHeight() / 3) }, true);
    glow.addColour (0.1, c.withAlpha (0.5f));
    g.setGradientFill (glow);
    g.fillAll();

    juce::ColourGradient rim (c.withAlpha (0.3f), mirrored, c.withAlpha (0.1f), { (float) (getWidth() / 2), (float) (getHeight() / 2) }, true);
    rim.addColour (0.1, c.withAlpha (0.6f));
    g.setGradientFill (rim);
    g.drawRect (juce::Rectangle<float> (2.0f, 2.0f, w - 4.0f, h - 4.0f), 3.0f);

    const auto c2 = cB.interpolatedWith (c, f);
    juce::ColourGradient shade (c2.withAlpha (0.1f), mirrored, c2.withAlpha (0.0f), { (float) (getWidth() / 3), (float) (getHeight() * 2 / 3) }, true);
    // Already transparent at a fifth of the radius, so the shade stays close to the mirrored
    // point.
    shade.addColour (0.2, c2.withAlpha (0.0f));
    g.setGradientFill (shade);
    g.fillAll();

    g.setColour (findColour (StyleSheet::accentColourId));
    g.drawEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (point), 1.0f);
    g.setColour (findColour (StyleSheet::raisedPanelColourId));
    g.drawRect (getLocalBounds(), 1);
}
