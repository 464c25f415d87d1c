#pragma once

#include "framework/AudioNode.h"
#include "framework/views/AudioLevelIndicator.h"
#include "ui/style/VQ_Button.h"
#include "ui/style/VQ_Slider.h"

/** A 100-pixel-wide mixing strip for one AudioNode: a title bar, the node's meter with its
    volume fader, a pan knob and a mute button. The node belongs to its processor and must
    outlive the strip. After it opens, the strip's text colour fades toward a darker tone of the
    style sheet's, every 100 ms until the hue is reached. Message thread only. */
class AudioNodeUI : public juce::Component,
                    private juce::Timer,
                    public juce::TooltipClient
{
public:
    AudioNodeUI (AudioNode* node, const juce::String& name);
    ~AudioNodeUI() override;

    juce::String getTooltip() override
    {
        return "Mixing Control\nThe typical mixing controls for an audio node, see the mixer for more";
    }

    AudioLevelIndicator& getMeter() noexcept { return *meter; }
    VQ_Slider& getPanKnob() noexcept { return *panKnob; }
    VQ_Button& getMuteButton() noexcept { return *muteButton; }
    bool isFading() const noexcept { return isTimerRunning(); }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int stripWidth = 100;

    /** One step of the fade; the timer runs it. */
    void timerCallback() override;

private:
    AudioNode* node;
    std::unique_ptr<AudioLevelIndicator> meter;
    std::unique_ptr<VQ_Slider> panKnob;
    std::unique_ptr<VQ_Button> muteButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioNodeUI)
};
