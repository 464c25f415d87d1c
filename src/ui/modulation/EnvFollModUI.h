#pragma once

#include "AutoModUI.h"
#include "modulation/EnvFollMod.h"
#include "ui/style/SyncRepaintProxy.h"
#include "ui/style/VQ_Slider.h"

/** The editor of an envelope follower: the decibel range it maps onto 0 to 1, as a two-handle
    slider over an input meter ("Range"), a scrolling history of its output and of the mapped
    input it follows, and knobs for its times. Message thread only; the views read the
    follower's state while the audio thread updates it. */
class EnvFollModUI : public AutoModUI
{
public:
    /** The scrolling history: each repaint moves the picture 2 pixels left and draws the
        newest step of the output (accent) and of the mapped input (raised panel colour). */
    class HistGraph : public ColorShiftingComponent
    {
    public:
        explicit HistGraph (EnvFollMod& follower);

        void paint (juce::Graphics&) override;
        void resized() override;

        const juce::Image& getImage() const noexcept { return image; }

    private:
        juce::Image image { juce::Image::RGB, 100, 50, true };
        EnvFollMod& follower;
        float lastOutput = 0.0f, lastInput = 0.0f;
        int steadyFrames = 0;
        SyncRepaintProxy proxy { this };
    };

    /** The range slider: -60 to 0 dB, two handles, over the block's peak input level. */
    class RangeTrigger : public juce::Slider,
                         private juce::Timer
    {
    public:
        explicit RangeTrigger (EnvFollMod& follower);

        /** The range that a pair of handle values stores: ends that meet become a one-decibel
            range inside -60 to 0 dB. */
        static juce::Range<float> rangeFor (float lo, float hi) noexcept;

        void paint (juce::Graphics&) override;
        void valueChanged() override;

    private:
        void timerCallback() override { repaint(); }
        EnvFollMod& follower;
    };

    explicit EnvFollModUI (EnvFollMod* follower);

    void paint (juce::Graphics&) override;
    void resized() override;
    void enablementChanged() override {}

    HistGraph& getGraph() noexcept { return graph; }
    RangeTrigger& getRangeSlider() noexcept { return range; }
    VQ_Slider& getKnob (int index) noexcept { return *knobs[(size_t) index]; }

private:
    EnvFollMod* follower;
    std::array<std::unique_ptr<VQ_Slider>, 6> knobs;  // attack, release, attack slope, release slope, hold, sync
    HistGraph graph;
    RangeTrigger range;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvFollModUI)
};
