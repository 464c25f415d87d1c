#pragma once

#include "AutoModUI.h"
#include "CurveEditor.h"
#include "modulation/CurveMod.h"
#include "ui/style/VQ_Slider.h"

/** The editor of a curve modulator: the curve editor over "Rate", "Depth" and "Loop Mode",
    repainted 30 times a second so the read position moves. Message thread only. */
class CurveModUI : public AutoModUI,
                   private juce::Timer
{
public:
    explicit CurveModUI (CurveMod* modulator);

    void paint (juce::Graphics&) override {}
    void resized() override;

    CurveEditor& getCurveEditor() noexcept { return editor; }
    VQ_Slider& getKnob (int index) noexcept { return *knobs[(size_t) index]; }

private:
    void timerCallback() override { editor.repaint(); }

    CurveEditor editor;
    std::array<std::unique_ptr<VQ_Slider>, 3> knobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveModUI)
};
