#pragma once

#include "MeasureViewer.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Slider.h"

class GrainProcessor;

/** The grain effect's editor: the measure view across the top (a press there picks the grain
    and is momentary), the Gate and Dynamics switches and one knob for each grain setting
    below. The processor outlives it. Message thread. */
class GrainUI : public ColorShiftingComponent
{
public:
    explicit GrainUI (GrainProcessor* processor);

    void resized() override;

    /** Another editor on the same processor. */
    GrainUI* clone() const { return new GrainUI (processor); }

    VQ_Slider* getKnob (int parameterIndex) const noexcept { return knobs[parameterIndex]; }
    juce::TextButton& getGateButton() noexcept     { return gateButton; }
    juce::TextButton& getDynamicsButton() noexcept { return dynamicsButton; }
    juce::TextButton& getRiaaButton() noexcept     { return riaaButton; }
    juce::TextButton& getAaButton() noexcept       { return aaButton; }
    MeasureViewer& getMeasureView() noexcept       { return measureView; }

private:
    GrainProcessor* processor;
    juce::OwnedArray<VQ_Slider> knobs;
    MeasureViewer measureView;
    juce::TextButton gateButton { "Gate" }, dynamicsButton { "Dynamics" };

    // Toggles for two playback filters the effect does not have yet: they keep their state
    // and change nothing, and the layout leaves them without a place.
    juce::TextButton riaaButton { "RIAA" }, aaButton { "AA" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrainUI)
};
