#pragma once

#include "ADSR_GenGraph.h"
#include "AutoModUI.h"
#include "ui/style/DisplayTimer.h"
#include "ui/style/FrameDigest.h"
#include "ui/style/VQ_Slider.h"

/** The editor of an envelope modulator: the input meter with its trigger threshold ("Hit")
    at the left, the envelope graph right of it and knobs for attack, decay, sustain and
    release under the graph. The slopes are bent in the graph. Message thread only. */
class ADSRModUI : public AutoModUI
{
public:
    /** The input meter: the envelope's last input level as a bar and its trigger level as a
        line, on a -60 to 0 dB scale. Dragging sets the trigger level. */
    class TriggerLevel : public juce::Slider,
                         private DisplayTimer
    {
    public:
        explicit TriggerLevel (ADSRMod& envelope);

        /** The place of a linear amplitude on the meter, 0 (bottom) to 1. */
        static float meterFraction (float amplitude) noexcept;
        /** The trigger level for a proportion of the meter's height, 0 (bottom) to 1. */
        static float levelForProportion (double proportion) noexcept;

        void paint (juce::Graphics&) override;
        void valueChanged() override;

    private:
        void timerCallback() override;
        ADSRMod& adsr;
        FrameDigest digest;
    };

    explicit ADSRModUI (ADSRMod* envelope);

    void paint (juce::Graphics&) override;
    void resized() override;
    void enablementChanged() override {}

    ADSR_GenGraph& getGraph() noexcept { return graph; }
    TriggerLevel& getTriggerLevel() noexcept { return trigger; }
    VQ_Slider& getKnob (int index) noexcept { return *knobs[(size_t) index]; }

private:
    ADSRMod* adsr;
    ADSR_GenGraph graph;
    std::array<std::unique_ptr<VQ_Slider>, 8> knobs;
    TriggerLevel trigger;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSRModUI)
};
