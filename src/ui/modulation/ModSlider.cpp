/*
 * Draws a percentage slider between two bars that follow the modulator's latest output, asking for
 * a frame when that output changes.
 */
#include "ModSlider.h"

ModSlider::ModSlider (AutoMod::Ptr modulator)
    : mod (std::move (modulator))
{
    setRange (-100.0, 100.0, 0.0);
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 100, 20);
    setNumDecimalPlacesToDisplay (0);
    setTextValueSuffix (" %");
    setSliderSnapsToMousePosition (true);

    // The bars beside the slider show the modulator's output: a frame when it moves.
    proxy.hasNewFrame = [this]
    {
        proxy.digest.add (mod != nullptr ? mod->getLatestOutput() : 0.0f);
        return proxy.digest.changed();
    };
}

void ModSlider::paint (juce::Graphics& g)
{
    if (mod == nullptr)
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto a = mod->getLatestOutput();
    // Output 1 reaches the top edge, 0 the middle and -1 the bottom: at a height of 200, 0.5 gives
    // 50.
    const auto top = (1.0f - a) * h / 2.0f;

    g.setGradientFill (juce::ColourGradient (mod->colour.withAlpha (0.1f), 0.0f, h / 2.0f, mod->colour.withAlpha (0.66f), 0.0f, top, false));
    g.drawLine (3.0f, h / 2.0f, 3.0f, top, 4.0f);
    g.drawLine (w - 3.0f, h / 2.0f, w - 3.0f, top, 4.0f);

    // Drawn last, so the slider's own parts lie over the bars.
    juce::Slider::paint (g);
}
