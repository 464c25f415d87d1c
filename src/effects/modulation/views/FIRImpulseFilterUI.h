#pragma once

#include "IR_Histogram.h"

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Slider.h"

class ConvolutionProcessor;

/** The convolution processor's own editor: its "Mix" knob, the picture of its impulse and a
    "load" button that opens a chooser for an impulse file of the user's own (".wav", ".aif",
    ".aiff", ".mp3"), which the processor then plays from where it lies.

    Owns its knob, the button, the picture and the open chooser; the processor outlives it.
    Message thread. */
class FIRImpulseFilterUI : public ColorShiftingComponent,
                           private juce::Button::Listener
{
public:
    explicit FIRImpulseFilterUI (ConvolutionProcessor* processor);

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** Loads a chosen file as the impulse (nothing for no file or one of another kind). */
    void loadImpulseFile (const juce::File&);

    /** The files the chooser offers. */
    static constexpr const char* impulseFilePatterns = "*.wav;*.aif;*.aiff;*.mp3";

    VQ_Slider* getSlider (int parameterIndex) const noexcept { return sliders[parameterIndex]; }
    juce::DrawableButton& getLoadButton() noexcept           { return loadButton; }
    IR_Histogram& getImpulseView() noexcept                  { return impulseView; }
    juce::FileChooser* getOpenChooser() const noexcept       { return chooser.get(); }

private:
    void buttonClicked (juce::Button*) override;

    ConvolutionProcessor* processor;
    juce::OwnedArray<VQ_Slider> sliders;
    juce::DrawableButton loadButton { "load", juce::DrawableButton::ImageFitted };
    IR_Histogram impulseView;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FIRImpulseFilterUI)
};
