/*
 * Connects a small panel of controls to a limiter and draws its gain reduction over the threshold
 * bar. User changes go straight to the limiter through the controls' callbacks; changes made
 * elsewhere come back as change messages, which run refreshUI() to set the controls silently. The
 * knobs work in milliseconds and the limiter in samples, so both directions convert with
 * deviceRate(). The meter takes its value from getReductionShare() whenever the panel is painted.
 */
#include "LimiterControl.h"

#include "ui/style/StyleSheet.h"

LimiterControl::LimiterControl (SimpleLimiter* l)
    : limiter (l)
{
    thresholdSlider.setSliderStyle (juce::Slider::LinearBarVertical);
    thresholdSlider.setRange (-12.0, -3.0);
    thresholdSlider.setColour (juce::Slider::trackColourId, juce::Colours::transparentBlack);
    thresholdSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    thresholdSlider.setTooltip ("Threshold");
    thresholdSlider.onValueChange = [this] { limiter->setThreshold ((float) thresholdSlider.getValue()); };

    // Both time knobs share this setup; the caller supplies the range in milliseconds and the
    // tooltip. The lambda also adds the knob to the panel.
    const auto knob = [this] (juce::Slider& s, double lo, double hi, const char* tooltip)
    {
        s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        s.setRange (lo, hi);
        s.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        s.setTextValueSuffix ("ms");
        s.setNumDecimalPlacesToDisplay (0);
        s.setTooltip (tooltip);
        addAndMakeVisible (s);
    };

    addAndMakeVisible (thresholdSlider);
    knob (attackSlider, 0.1, 20.0, "Attack");
    knob (releaseSlider, 5.0, 2500.0, "Release");

    // The limiter counts samples; the product is formed in double precision.
    attackSlider.onValueChange = [this] { limiter->setAttack ((float) (attackSlider.getValue() * (double) deviceRate() / 1000.0)); };
    releaseSlider.onValueChange = [this] { limiter->setRelease ((float) (releaseSlider.getValue() * (double) deviceRate() / 1000.0)); };

    if (auto* style = StyleSheet::getDefault())
        enableButton.setImages (&style->powerIcon, nullptr, nullptr, nullptr, &style->powerOnIcon);

    enableButton.setClickingTogglesState (true);
    enableButton.setTooltip ("Limiter on/off");
    enableButton.onClick = [this] { limiter->useLimiter = enableButton.getToggleState(); };
    addAndMakeVisible (enableButton);

    enableButton.setToggleState (limiter->useLimiter.load(), juce::dontSendNotification);
    limiter->addChangeListener (this);
}

LimiterControl::~LimiterControl()
{
    // The limiter would otherwise go on sending change messages to a deleted panel.
    limiter->removeChangeListener (this);
}

void LimiterControl::refreshUI()
{
    // Setting the controls must not write back: a write would clamp the limiter's threshold
    // into the bar's range and reset its hold time with the attack.
    enableButton.setToggleState (limiter->useLimiter.load(), juce::dontSendNotification);
    // The bar limits what it shows to its own range: a threshold of -20 appears as -12, while the
    // limiter keeps -20.
    thresholdSlider.setValue (limiter->threshold.load(), juce::dontSendNotification);

    // Without a sample rate the samples cannot be turned into time and the division would fail, so
    // the knobs keep what they show. At 48000 Hz, 480 samples read as 10 ms.
    if (const auto rate = deviceRate(); rate > 0.0f)
    {
        attackSlider.setValue (limiter->attack.load() * 1000.0f / rate, juce::dontSendNotification);
        releaseSlider.setValue (limiter->release.load() * 1000.0f / rate, juce::dontSendNotification);
    }

    repaint();
}

void LimiterControl::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshUI();
}

// Maps the applied gain to 0..1, where 24 dB of reduction or more is full. A gain of 0.5 is about
// 6 dB and gives 0.25; a gain above 1 would be a negative reduction and gives 0.
float LimiterControl::getReductionShare() const noexcept
{
    if (! limiter->useLimiter)
        return 0.0f;

    const auto gain = limiter->getAppliedGain();
    // The logarithm has no finite value at zero, so a gain of zero or less counts as 100 dB, which
    // the limit below turns into a full meter.
    const auto reduction = gain > 0.0f ? juce::jmin (100.0f, -20.0f * std::log10 (gain)) : 100.0f;
    return juce::jlimit (0.0f, 1.0f, reduction / 24.0f);
}

//==============================================================================
void LimiterControl::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (StyleSheet::panelColourId).withAlpha (0.66f));

    const auto text = findColour (StyleSheet::textColourId).withAlpha (0.66f);
    g.setColour (text);
    g.setFont (12.0f);

    // The knobs have no width until resized() has seen a panel wide enough for them; until then
    // the captions are left out too.
    if (attackSlider.getWidth() > 0)
        for (auto [knob, caption] : { std::pair { &attackSlider, "A" }, std::pair { &releaseSlider, "R" } })
            g.drawText (caption, knob->getX(), knob->getY() - 20, knob->getWidth(), 17, juce::Justification::centred, true);

    // The caption reads upwards along the left edge, under the power button.
    juce::Graphics::ScopedSaveState turned (g);
    // A quarter turn anticlockwise about (10, 53) carries the text box below to x 0..20 and y
    // 15..63. The text starts at the bottom, just above the threshold bar at y = 70.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 10.0f, 53.0f));
    g.setFont (11.0f);
    g.drawText ("LIMITER", 0, 43, 48, 20, juce::Justification::centredLeft, true);
}

// Drawing in paint() would put the meter behind the slider, since children are painted after their
// parent.
void LimiterControl::paintOverChildren (juce::Graphics& g)
{
    // The reduction grows down from the top of the threshold bar, over it.
    if (! limiter->useLimiter)
        return;

    const auto share = getReductionShare();
    const auto bar = thresholdSlider.getBounds();
    g.setColour (juce::Colours::gold.withBrightness (0.3f + 0.6f * share).withRotatedHue (0.07f * share));
    // The fill stays 2 pixels inside the bar. For a bar 100 high, a share of 0.25 gives 25 pixels
    // and a full share is cut to 96.
    g.fillRect (bar.getX() + 2, bar.getY() + 2, juce::jmax (bar.getWidth() - 4, 0),
                juce::jmin (juce::jmax (bar.getHeight() - 4, 0), (int) (share * (float) bar.getHeight())));
}

void LimiterControl::resized()
{
    const auto w = getWidth(), h = getHeight();
    enableButton.setBounds (0, 0, 20, 20);
    thresholdSlider.setBounds (0, 70, 20, h - 74);

    // A narrow panel leaves its knobs where they were.
    if (w >= 51)
    {
        attackSlider.setBounds (w - 37, (int) ((float) (h / 3) - 16.5f), 33, 33);
        // The extra 10 pixels make room for the "R" caption, which paint() draws 20 above the
        // knob. At height 150 the attack knob ends at 66, the caption starts at 73 and the release
        // knob at 93.
        releaseSlider.setBounds (w - 37, (int) ((float) (2 * h / 3) - 16.5f + 10.0f), 33, 33);
    }
}
