#pragma once

#include "ADSR_GenGraph.h"
#include "ui/style/VQ_Slider.h"

/** A strip named "Envelope": the envelope graph above four knobs for attack, decay, sustain
    and release. Effects with an envelope of their own build it on that envelope. Message
    thread only; the envelope must outlive the strip. */
class ADSR_ControlUI : public ColorShiftingComponent,
                       public juce::ChangeListener
{
public:
    explicit ADSR_ControlUI (ADSRMod* envelope);
    ~ADSR_ControlUI() override;

    /** Binds the knobs to another envelope and follows its decay switch. */
    void setADSR (ADSRMod* envelope);

    void paint (juce::Graphics&) override {}
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    VQ_Slider* getKnob (int index) const noexcept { return knobs[index]; }
    ADSR_GenGraph& getGraph() noexcept { return graph; }

private:
    juce::OwnedArray<VQ_Slider> knobs;
    ADSR_GenGraph graph;
    ADSRMod* listenedTo = nullptr;
    ADSRMod* adsr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSR_ControlUI)
};
