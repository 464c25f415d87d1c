#pragma once

#include "LfoEffectEditor.h"

class TremoloProcessor;

/** The tremolo's editor: the LFO's waveform graph with a slider along each side, "Depth" up
    its left edge, "Freq" under it, "Skew" and "Mix" over it. Dragging the graph sets "Freq"
    across and "Depth" up (the graph's axes are the LFO's rate and amplitude, which those two
    share).

    Owns its sliders and the graph; the processor outlives it. Message thread. */
class TremoloUI : public LfoEffectEditor,
                  public juce::SettableTooltipClient
{
public:
    explicit TremoloUI (TremoloProcessor* processor);

    void resized() override;

private:
    TremoloProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TremoloUI)
};
