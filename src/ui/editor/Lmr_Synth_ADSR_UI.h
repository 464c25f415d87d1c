#pragma once

#include "ui/modulation/ADSR_GenGraph.h"

class LumenaraSynthAP;

/** The envelope graph of the synthesizer's voices: shows the gain envelope, or the filter
    envelope, of the voice the synthesizer triggered last (voice 0 before any note), and a
    drag writes the bent shape back into the synthesizer's own envelope parameters, so the
    host sees and saves it.

    Message thread only; the processor is not owned and must outlive the view. Before the
    synthesizer has built its voices the view draws only its background. */
class Lmr_Synth_ADSR_UI : public ADSR_GenGraph
{
public:
    Lmr_Synth_ADSR_UI (LumenaraSynthAP* processor, bool showFilterEnvelope);

    void paint (juce::Graphics&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void resized() override {}

    /** The envelope shown: the processor's filter or gain envelope, or null while the
        synthesizer has no voices. */
    ADSRMod* getShownEnvelope() const;

    LumenaraSynthAP* const processor;
    const bool isFilterEnvelope;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lmr_Synth_ADSR_UI)
};
