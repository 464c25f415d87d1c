/*
 * Places the pop-up under the slider that changed, sizes it to the text and hands it to an
 * animator for the fade.
 */
#include "Tooltip.h"

void Tooltip::sliderValueChanged (juce::Slider* slider)
{
    if (! enabled || slider == nullptr)
        return;

    setVisible (true);
    const auto screen = slider->getScreenBounds();
    setTopLeftPosition (screen.getX(), screen.getBottom() + 4);
    text = slider->getName() + ": " + juce::String (slider->getValue(), 2);
    // Width follows the character count: "Gain: 0.50" has 10, giving 170 pixels. The size must be
    // set before the fade reads the bounds.
    setSize (15 * text.length() + 20, 50);
    repaint();

    // The animator lives only for this call, so the fade ends (hidden) when the call returns.
    const auto b = getBounds();
    juce::ComponentAnimator fade;
    // A quarter in from each edge at half the size, so it shrinks about its centre.
    fade.animateComponent (this, { b.getX() + b.getWidth() / 4, b.getY() + b.getHeight() / 4, b.getWidth() / 2, b.getHeight() / 2 },
                           0.0f, 2000, true, 1.0, 1.0);
}

void Tooltip::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (juce::Colours::darkblue);
    g.setColour (juce::Colours::gold);
    g.drawRect (2, 2, w - 4, h - 4, 2);
    g.setFont (juce::Font (30.0f, juce::Font::bold));
    g.drawText (text, 10, 2, w - 20, h - 4, juce::Justification::centred, true);
}
