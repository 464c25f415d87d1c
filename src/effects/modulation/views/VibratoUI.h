#pragma once

#include "LfoEffectEditor.h"

class VibratoProcessor;

/** The vibrato's editor: the LFO's waveform graph over a row of five sliders ("Mix", "Freq",
    "Delay", "Depth", "Skew"). Dragging the graph sets "Freq" across and "Depth" up.

    Owns its sliders and the graph; the processor outlives it. Message thread. */
class VibratoUI : public LfoEffectEditor
{
public:
    explicit VibratoUI (VibratoProcessor* processor);

    void resized() override;

private:
    VibratoProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VibratoUI)
};
