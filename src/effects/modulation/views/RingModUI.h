#pragma once

#include "CircleScope.h"
#include "ui/modulation/WaveGeneratorGraph.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Slider.h"

#include <juce_audio_processors/juce_audio_processors.h>

class RingModProcessor;

/** The ring modulator's editor, 620 × 400: the circle scope with the dry/wet "Mix" up its left
    edge and the carrier's "Freq" under it; at the right the carrier's waveform with its four
    shape sliders, and the "Flanger", "Chorus" and "Stereo" switches, each over the knobs of
    its stage, which are enabled only while the stage is on. Smaller than 620 × 400 (the editor
    window shrinks it unscaled, being a "miniview") only the scope shows.

    The switches follow their parameters (7, 11 and 15) whoever moves them; the waveform
    follows the carrier's wave type; a scene load refreshes everything through the ring
    modulator's change message. Owns its children; the processor outlives it. Message thread. */
class RingModUI : public ColorShiftingComponent,
                  public juce::ChangeListener
{
public:
    explicit RingModUI (RingModProcessor* processor);
    ~RingModUI() override;

    /** Brings the switches, the knobs' enablement and the waveform's wave type in line with
        the processor. */
    void refreshUI();

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Below this size only the scope shows. */
    static constexpr int naturalWidth = 620, naturalHeight = 400;

    VQ_Slider* getSlider (int parameterIndex) const noexcept { return sliders[parameterIndex]; }
    CircleScope& getScope() noexcept                         { return scope; }
    WaveGeneratorGraph& getWaveform() noexcept               { return waveform; }
    juce::TextButton& getFlangerButton() noexcept            { return flangerButton; }
    juce::TextButton& getChorusButton() noexcept             { return chorusButton; }
    juce::TextButton& getStereoButton() noexcept             { return stereoButton; }

private:
    /** A switch button over one stage's enable parameter and knobs. */
    struct StageSwitch
    {
        juce::TextButton* button;
        int enableIndex;
        std::vector<int> knobs;
    };

    void setUpSwitch (juce::TextButton&, juce::Colour, juce::Colour textOn);
    void stageClicked (const StageSwitch&);
    void showStage (const StageSwitch&);

    RingModProcessor* processor;
    WaveGeneratorGraph waveform;
    CircleScope scope;
    juce::TextButton flangerButton { "Flanger" }, chorusButton { "Chorus" }, stereoButton { "Stereo" };
    juce::OwnedArray<VQ_Slider> sliders;
    std::vector<StageSwitch> stages;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> switchAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RingModUI)
};
