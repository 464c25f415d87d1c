#pragma once

#include "effects/rhythm/views/OscScope.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/StaticLayer.h"
#include "ui/style/VQ_Slider.h"

class OverdriveProcessor;

/** The overdrive's editor, left to right: the "Pre Gain" bar; the "Distortion" section, an
    oscilloscope of the output over the "Fatten" and "Dist B" to "Dist E" knobs; the
    "Equalizer" section, the embedded equaliser's own editor (which carries the four bands);
    the "Compressor" section, the embedded compressor's curve with its "Threshold" bar at its
    left, "Ratio" under it, and "Post Gain" and "Mix" at its right.

    The section headers are kept as one picture, laid out and drawn anew only when the layout or
    the colours change.

    Owns its controls, the scope and both embedded views; the processor outlives it. Message
    thread; the scope and the curve read what the audio thread queues for them. */
class OverdriveUI : public ColorShiftingComponent
{
public:
    explicit OverdriveUI (OverdriveProcessor* processor);
    ~OverdriveUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The control of a parameter; "Enabled" and the four bands have none shown here. */
    VQ_Slider* getSlider (int parameterIndex) const noexcept { return sliders[parameterIndex]; }
    OscScope& getScope() noexcept                            { return scope; }
    juce::Component& getCompressorGraph() noexcept           { return *compressorGraph; }
    juce::Component& getEqualiserView() noexcept             { return *equaliserView; }

private:
    OverdriveProcessor* processor;
    juce::OwnedArray<VQ_Slider> sliders;
    OscScope scope;
    std::unique_ptr<juce::Component> compressorGraph, equaliserView;
    StaticLayer headers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverdriveUI)
};
