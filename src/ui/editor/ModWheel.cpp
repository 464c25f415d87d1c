#include "ModWheel.h"

#include "ui/style/StyleSheet.h"

ModWheel::ModWheel (MidiParam* p)
    : VQ_Slider (p)
{
    // The absolute vertical drag of the slider: the handle sits where the pointer is.
    sliderStyle = juce::Slider::LinearVertical;
    setOpaque (true);
    hideLabels();
}

float ModWheel::handleCentreFor (float normalisedValue, int height) noexcept
{
    return (1.0f - normalisedValue) * (float) (height - 24) + 12.0f;
}

void ModWheel::paint (juce::Graphics& g)
{
    refreshColors();

    // Whoever names the control, a wheel shows no name.
    if (getName().isNotEmpty())
    {
        setName ({});
        refreshLabel();
    }

    const auto w = (float) getWidth();
    const auto h = getHeight();
    const auto y = handleCentreFor (getValue(), h);

    g.fillAll (findColour (StyleSheet::deepBackgroundColourId));

    const juce::Rectangle<float> handle (2.0f, y - handleHeight * 0.5f, w - 4.0f, handleHeight);
    g.setColour (findColour (StyleSheet::backgroundColourId));
    g.fillRect (handle);
    g.setColour (findColour (StyleSheet::strongPanelColourId));
    g.drawRect (handle, 1.0f);

    g.setColour (findColour (StyleSheet::raisedPanelColourId));
    g.drawRect (getLocalBounds().toFloat(), 2.0f);
}
