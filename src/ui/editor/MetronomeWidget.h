#pragma once

#include "MetronomeDisplay.h"
#include "ui/style/DisplayTimer.h"

/** A small tempo box: a "Tap" button for two-tap tempo, the tempo as an editable number and
    the beats of the bar. It reads and sets the tempo of the process-wide shared transport;
    tempos are kept between 20 and 300 bpm, and a tap waits at most two seconds for the next.

    Message thread only; polls the transport every 50 ms. */
class MetronomeWidget : public juce::Component,
                        private DisplayTimer,
                        private juce::Button::Listener,
                        private juce::Label::Listener
{
public:
    MetronomeWidget();
    ~MetronomeWidget() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** A tap at a time in milliseconds (the high-resolution counter): the first one waits,
        the second sets the tempo from the gap between them. */
    void tapAt (double nowMs);

    /** One poll, as the timer runs it, at a time in milliseconds. */
    void pollAt (double nowMs);

    bool isTapPending() const noexcept { return tapStartMs != 0.0; }

    juce::Label& getTempoLabel() noexcept      { return tempoLabel; }
    juce::TextButton& getTapButton() noexcept  { return tapButton; }

    static constexpr double tapTimeoutMs = 2000.0;

private:
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;
    void restoreTapColours();
    void setTempo (double bpm);

    juce::Label tempoLabel;
    juce::TextButton tapButton { "Tap" };
    MetronomeDisplay display;
    juce::SharedResourcePointer<MySharedData> sharedData;
    double lastShownTempo = 120.0;
    double tapStartMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeWidget)
};
