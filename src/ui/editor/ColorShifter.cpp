/*
 * Holds four sliders and a button, and turns the hue, saturation and brightness values into one
 * colour for the style sheet. The constructor sets the controls silently from the given seed, so
 * building the pop-up recolours nothing; slider moves, button clicks and drags then end in
 * reseed(). An outside press or Escape ends in close(), which hides the pop-up at once and leaves
 * the deletion to a later message.
 */
#include "ColorShifter.h"

#include "ui/style/PanelFrame.h"
#include "ui/style/StyleSheet.h"

#include <utility>

ColorShifter::ColorShifter (juce::Colour seed)
{
    // With nested events on, presses and drags that start on the sliders or the button arrive here
    // too.
    addMouseListener (this, true);
    // Presses anywhere in the program: one outside the chooser closes it.
    juce::Desktop::getInstance().addGlobalMouseListener (this);

    lightDark.setClickingTogglesState (true);
    lightDark.addListener (this);
    addAndMakeVisible (lightDark);

    const auto setUp = [this] (juce::Slider& s, double lo, double hi)
    {
        s.setSliderStyle (juce::Slider::LinearHorizontal);
        s.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        s.setRange (lo, hi);
        s.addListener (this);
        addAndMakeVisible (s);
    };

    setUp (hue, 0.0, 1.0);
    setUp (contrast, 0.0, 0.25);
    setUp (saturation, 0.1, 0.66);
    setUp (brightness, 0.05, 0.95);

    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    const auto& laf = getLookAndFeel();
    if (laf.findColour (StyleSheet::backgroundColourId).getBrightness() < 0.5f)
    {
        lightDark.setToggleState (false, juce::dontSendNotification);
        lightDark.setButtonText ("Dark");
    }
    else
    {
        lightDark.setToggleState (true, juce::dontSendNotification);
    }

    // A notified change would run reseed() while the later sliders still hold their starting
    // values, and recolour everything from a half-set seed.
    hue.setValue (seed.getHue(), juce::dontSendNotification);
    contrast.setValue (laf.findColour (StyleSheet::panelColourId).getSaturation()
                           - laf.findColour (StyleSheet::backgroundColourId).getSaturation(), juce::dontSendNotification);
    // A seed outside the slider's range is pulled to its edge: a saturation of 0.9 starts at 0.66.
    saturation.setValue (juce::jlimit (0.1f, 0.66f, seed.getSaturation()), juce::dontSendNotification);
    brightness.setValue (seed.getBrightness(), juce::dontSendNotification);
}

ColorShifter::~ColorShifter()
{
    // Without this the desktop would go on sending mouse events to a deleted object.
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    removeMouseListener (this);
    lightDark.removeListener (this);
    for (auto* s : { &hue, &contrast, &saturation, &brightness })
        s->removeListener (this);
}

void ColorShifter::reseed()
{
    lastSeed = juce::Colour::fromHSV ((float) hue.getValue(), (float) saturation.getValue(), (float) brightness.getValue(), 1.0f);
    repaint();

    // The palette is rebuilt before the window is told, since components that answer the change by
    // reading their colours must find the new ones.
    if (auto* style = dynamic_cast<StyleSheet*> (&getLookAndFeel()))
        style->buildColors (lastSeed);

    if (auto* top = getTopLevelComponent())
        top->sendLookAndFeelChange();
}

void ColorShifter::mouseDrag (const juce::MouseEvent&)
{
    reseed();
}

void ColorShifter::resized()
{
    const auto w = getWidth();
    // Three equal bands below a margin: at a height of 98, q is 30 and the sliders sit at y = 19,
    // 49 and 79, which leaves 14 pixels above each for its label.
    const auto q = (float) (getHeight() - 8) / 3.0f;
    hue.setBounds (10, (int) (q * 0.5f + 4.0f), w - 20, 15);
    saturation.setBounds (10, (int) (q * 1.5f + 4.0f), w - 20, 15);
    brightness.setBounds (10, (int) (q * 2.5f + 4.0f), w - 20, 15);
    contrast.setVisible (false);
    repaint();
}

void ColorShifter::paint (juce::Graphics& g)
{
    refreshColors();
    const auto w = getWidth(), h = getHeight();
    g.fillAll (findColour (StyleSheet::panelColourId));

    // Red stands at both ends because hue is a circle; the stop at k = 5 is half a turn away,
    // which is cyan.
    juce::ColourGradient strip (juce::Colour (0xffff0000), 0.0f, 0.0f, juce::Colour (0xffff0000), (float) w, 0.0f, false);
    for (int k = 1; k <= 9; ++k)
        strip.addColour (k / 10.0, juce::Colour (0xffff0000).withRotatedHue ((float) k / 10.0f));
    g.setGradientFill (strip);
    g.fillRect (hue.getX(), hue.getBottom(), hue.getWidth(), 4);

    g.setColour (findColour (StyleSheet::textColourId));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    const std::pair<juce::Slider*, const char*> labels[] = { { &hue, "Color" }, { &saturation, "Saturation" }, { &brightness, "Brightness" } };
    for (auto& [slider, text] : labels)
        g.drawText (text, slider->getX(), slider->getY() - 14, slider->getWidth(), 12, juce::Justification::centred, true);

    paintPanelFrame (g, *this, true);
}

void ColorShifter::mouseDown (const juce::MouseEvent& e)
{
    // The global listener brings presses on other components as well, so the place of the press
    // decides.
    const auto* pressed = e.originalComponent;
    if (pressed != this && ! isParentOf (pressed))
        close();
}

bool ColorShifter::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    close();
    return true;
}

void ColorShifter::close()
{
    // A second press or Escape can come before the queued deletion has run; the flag lets only the
    // first call queue one.
    if (std::exchange (closing, true))
        return;

    setVisible (false);

    // The event that closes it may still be on its way through its children.
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<ColorShifter> (this)]
    {
        // The pointer is null if the pop-up was deleted in the meantime, as at shutdown.
        if (auto* chooser = self.getComponent())
        {
            if (auto* parent = chooser->getParentComponent())
                parent->removeChildComponent (chooser);
            delete chooser;
        }
    });
}
