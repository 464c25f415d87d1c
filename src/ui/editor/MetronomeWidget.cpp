/*
 * Three inputs meet at the shared transport: a pair of taps or an edited number goes through
 * setTempo(), and the poll brings the transport's tempo back into the label. The same poll ends a
 * tap that has waited too long, so the timer must run for both. A start time of zero means that no
 * tap is waiting.
 */
#include "MetronomeWidget.h"

#include "ui/style/StyleSheet.h"

MetronomeWidget::MetronomeWidget()
    : DisplayTimer (static_cast<juce::Component&> (*this))
{
    tapButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    tapButton.setColour (juce::TextButton::textColourOffId, findColour (StyleSheet::textColourId));
    tapButton.addListener (this);
    addAndMakeVisible (tapButton);
    addAndMakeVisible (display);

    // One click opens the editor; the last false means that losing focus keeps the typed text
    // instead of discarding it.
    tempoLabel.setEditable (true, false, false);
    tempoLabel.addListener (this);
    // Without a notification, as this would otherwise reach labelTextChanged() and set the
    // transport's tempo.
    tempoLabel.setText ("120", juce::dontSendNotification);
    addAndMakeVisible (tempoLabel);

    startTimer (50);
}

MetronomeWidget::~MetronomeWidget()
{
    tapButton.removeListener (this);
    tempoLabel.removeListener (this);
}

void MetronomeWidget::resized()
{
    const auto h = getHeight();
    tapButton.setBounds (25, 2, 30, h - 4);
    tempoLabel.setBounds (tapButton.getRight(), 3, 40, h - 6);
    const auto x = tempoLabel.getRight();
    display.setBounds (x, 4, getWidth() - x - 3, h - 8);
}

void MetronomeWidget::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::backgroundColourId));
    g.setColour (findColour (StyleSheet::panelColourId));
    g.drawRect (getLocalBounds(), 1);

    g.setFont (juce::Font (11.0f, juce::Font::italic));
    g.setColour (findColour (StyleSheet::textColourId));
    g.drawText ("BPM", 3, 0, 25, getHeight(), juce::Justification::centredLeft, true);
}

void MetronomeWidget::timerCallback()
{
    pollAt (juce::Time::getMillisecondCounterHiRes());
}

void MetronomeWidget::pollAt (double nowMs)
{
    const auto position = sharedData->playHead.getPosition().orFallback (juce::AudioPlayHead::PositionInfo());
    const auto bpm = position.getBpm();
    const auto tempo = bpm.hasValue() ? *bpm : 120.0;

    // A steady tempo leaves the label alone, and with it an edit in progress. The number is cut,
    // not rounded: 128.7 shows as 128.
    if (! bpm.hasValue() || tempo != lastShownTempo)
    {
        lastShownTempo = tempo;
        tempoLabel.setText (juce::String ((int) tempo), juce::dontSendNotification);
    }

    // Checked on polls only, so a tap at 1000 ms still waits at 3000 and is dropped by the first
    // poll after that.
    if (isTapPending() && nowMs - tapStartMs > tapTimeoutMs)
    {
        tapStartMs = 0.0;
        restoreTapColours();
    }
}

void MetronomeWidget::buttonClicked (juce::Button*)
{
    tapAt (juce::Time::getMillisecondCounterHiRes());
}

// Taps at 1000 and 1500 ms are 500 apart: 60000 / 500 = 120 bpm. The second tap also clears the
// start time, so a third begins a new pair rather than continuing the first.
void MetronomeWidget::tapAt (double nowMs)
{
    if (! isTapPending())
    {
        tapStartMs = nowMs;
        tapButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffffd700));
        tapButton.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
        return;
    }

    // Two taps at the same instant would divide by zero: the tempo then hits its ceiling.
    const auto gap = juce::jmax (1.0e-3, nowMs - tapStartMs);
    setTempo (60000.0 / gap);
    tapStartMs = 0.0;
    restoreTapColours();
}

void MetronomeWidget::restoreTapColours()
{
    tapButton.setColour (juce::TextButton::buttonOnColourId, findColour (StyleSheet::panelColourId));
    tapButton.setColour (juce::TextButton::textColourOffId, findColour (StyleSheet::textColourId));
}

void MetronomeWidget::labelTextChanged (juce::Label* label)
{
    // Text that does not start with a number reads as 0, which the limit below raises to 20.
    setTempo (label->getText().getFloatValue());
}

void MetronomeWidget::setTempo (double bpm)
{
    // Both ways of setting a tempo end here, so this one limit covers them.
    sharedData->playHead.setBpm ((float) juce::jlimit (20.0, 300.0, bpm));
}
