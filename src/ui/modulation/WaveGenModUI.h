#pragma once

#include "AutoModUI.h"
#include "WaveGeneratorGraph.h"
#include "modulation/WaveGenMod.h"
#include "ui/style/VQ_Slider.h"

/** The editor of an LFO: the waveform graph, whose handle moves "Freq" (across) and "Amp"
    (up and down) together, over knobs for frequency, amplitude, skew and phase, with small
    "Sync" and "Range" knobs at the end of the row. Message thread only. */
class WaveGenModUI : public AutoModUI
{
public:
    explicit WaveGenModUI (WaveGenMod* lfo);

    void paint (juce::Graphics&) override { refreshColors(); }
    void resized() override;

    WaveGeneratorGraph& getGraph() noexcept { return graph; }
    VQ_Slider& getKnob (int index) noexcept { return *knobs[(size_t) index]; }

private:
    std::array<std::unique_ptr<VQ_Slider>, 6> knobs;
    WaveGeneratorGraph graph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveGenModUI)
};
