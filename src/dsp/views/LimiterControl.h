#pragma once

#include "dsp/SimpleLimiter.h"

#include "ui/style/SyncRepaintComponent.h"

/** The panel of a SimpleLimiter: a power button, a vertical threshold bar (-12 to -3 dB) over
    which the current gain reduction grows downwards, and two knobs for attack (0.1 to 20 ms)
    and release (5 to 2500 ms), with the caption "LIMITER" turned on its side.

    It drives the limiter directly, not through host parameters; the limiter counts attack and
    release in samples, which the panel converts at the shared device rate read at the moment
    of each change. The parametric equaliser's editor and the curve-drawn dynamics editor each
    show one for their processor's limiter.

    Message thread only; the limiter is not owned and must outlive the panel. Settings are
    written into the limiter's atomics, which the audio thread reads each block; the panel
    follows the limiter's change messages (a scene load) and repaints on the display refresh
    so the reduction bar moves with the audio. */
class LimiterControl : public SyncRepaintComponent,
                       public juce::ChangeListener
{
public:
    explicit LimiterControl (SimpleLimiter* limiter);
    ~LimiterControl() override;

    /** Shows the limiter's switch, threshold, attack and release. Showing changes nothing in
        the limiter: only the user's moves write to it. */
    void refreshUI();

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** The share of the threshold bar the reduction fills: 0 with no reduction, 1 at 24 dB and
        more. 0 while the limiter is off. */
    float getReductionShare() const noexcept;

    juce::DrawableButton& getEnableButton() noexcept  { return enableButton; }
    juce::Slider& getThresholdSlider() noexcept       { return thresholdSlider; }
    juce::Slider& getAttackSlider() noexcept          { return attackSlider; }
    juce::Slider& getReleaseSlider() noexcept         { return releaseSlider; }

private:
    float deviceRate() const noexcept { return (float) sharedData->getSampleRate(); }

    SimpleLimiter* limiter;
    juce::DrawableButton enableButton { "enable", juce::DrawableButton::ImageFitted };
    juce::Slider thresholdSlider, attackSlider, releaseSlider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimiterControl)
};
