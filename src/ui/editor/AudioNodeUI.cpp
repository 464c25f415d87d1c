/*
 * Builds and lays out a mixing strip whose meter, pan knob and mute button work directly on one
 * node's parameters. The constructor creates the three controls before it sets the size, because
 * resized uses them without a null check. A timer started there fades the text colour in small
 * steps and stops itself.
 */
#include "AudioNodeUI.h"

#include "ui/style/StyleSheet.h"

AudioNodeUI::AudioNodeUI (AudioNode* n, const juce::String& name)
    : node (n),
      panKnob (std::make_unique<VQ_Slider> (n != nullptr ? &n->pan : nullptr)),
      muteButton (std::make_unique<VQ_Button> (n != nullptr ? &n->mute : nullptr))
{
    jassert (node != nullptr);
    setName (name);

    meter = std::make_unique<AudioLevelIndicator> (node, juce::String());
    addAndMakeVisible (*meter);
    meter->setWantsKeyboardFocus (false);
    meter->setName ({});
    if (auto* fader = meter->getGainSlider())
    {
        fader->setName ({});
        fader->getLabel().setName ({});
    }

    addAndMakeVisible (*panKnob);
    panKnob->setBounds (35, 90, 20, 20);

    if (node != nullptr)
    {
        // Centre (no pan) is the default, wherever 0 sits in the range.
        const auto& range = node->pan.getMaxRange();
        // The default is given as a proportion of the range: for a range of -1 to 1 it is (0 + 1)
        // / 2 = 0.5.
        node->pan.setDefaultValue ((0.0f - range.start) / (range.end - range.start), true);
    }

    addAndMakeVisible (*muteButton);
    muteButton->setConnectedEdges (0);
    muteButton->setWantsKeyboardFocus (false);

    startTimer (100);
    setSize (stripWidth, 100);
}

AudioNodeUI::~AudioNodeUI()
{
    stopTimer();
    muteButton.reset();
    panKnob.reset();
    meter.reset();
}

void AudioNodeUI::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    g.setColour (findColour (StyleSheet::paleAccentTextColourId));
    g.fillRoundedRectangle (10.0f, 0.0f, (float) w - 20.0f, 15.0f, 4.0f);

    g.setFont (juce::Font (10.0f, juce::Font::italic));
    g.setColour (findColour (StyleSheet::lightAccentTextColourId));
    g.drawText (getName().toUpperCase(), 20, 0, juce::jmax (w - 40, 0), 15, juce::Justification::centred, false);
}

void AudioNodeUI::resized()
{
    const auto w0 = getWidth(), h0 = getHeight();

    // This setSize calls resized again at the fixed width. The outer call then goes on with w0,
    // the width first asked for: at 60 it takes the narrow branch and moves only the meter,
    // leaving the knob and button where the inner call put them.
    if (w0 != stripWidth)
        setSize (stripWidth, h0);   // lays the strip out once at its own width first

    const auto w = getWidth();

    if (w0 < 80)
    {
        meter->setBounds (2, 30, w - 4, 100);
        return;
    }

    meter->setBounds (5, 20, (int) (0.4 * w0), (int) (h0 - 24));

    // The knob fills the column right of the meter and rests on the bottom edge, with the mute
    // button at half its size centred above. At 100 x 100 the meter ends at 45, so d is 51 and e
    // 19.5; the button lands at (59, 19) with size 25, the knob at (47, 49) with size 51.
    const auto c = (double) meter->getRight();
    const auto d = w - c - 4.0;
    const auto e = h0 - 1.5 * d - 4.0;
    muteButton->setBounds ((int) (c + 2.0 + d / 4.0), (int) e, (int) (d / 2.0), (int) (d / 2.0));
    panKnob->setBounds ((int) (c + 2.0), (int) (d / 2.0 + e + 4.0), (int) d, (int) d);
}

void AudioNodeUI::timerCallback()
{
    const auto current = findColour (StyleSheet::textColourId);
    const auto target = juce::LookAndFeel::getDefaultLookAndFeel().findColour (StyleSheet::textColourId).darker (0.4f);

    // findColour returns the colour set here on the previous tick, so the steps add up, each
    // covering a tenth of the remaining way.
    setColour (StyleSheet::textColourId, current.interpolatedWith (target, 0.1f));

    // Only the hue is compared, using the colour from before this step. When it is close from the
    // start, the fade ends after a single tick.
    if (std::abs (current.getHue() - target.getHue()) < 0.1f)
        stopTimer();

    repaint();
}
