#pragma once

#include "CueControl.h"
#include "MidiPatternDisplay.h"
#include "PreviewUI.h"
#include "SamplePlayerUI.h"
#include "SamplerPads.h"

/** The clip player's own view in its editor window: the transport strip and the hot-cue strip
    side by side, the preview strip and the player's drum pad below them, and the step editor of
    the player's MIDI clip filling the rest. Its size at construction is its smallest; a larger
    window gives the step editor the room. Lives no longer than its player. Message thread. */
class ClipPlayerEditor : public ColorShiftingComponent
{
public:
    explicit ClipPlayerEditor (SamplePlayer* player);
    ~ClipPlayerEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    SamplePlayerUI& getTransport() noexcept  { return transport; }
    CueControl& getCues() noexcept           { return cues; }
    SamplerPreview& getPreview() noexcept    { return preview; }
    SamplerPad& getPad() noexcept            { return *pad; }
    StepSeqViewer& getStepEditor() noexcept  { return steps; }

    static constexpr int minimumWidth = 780, minimumHeight = 480;

private:
    SamplePlayerUI transport;
    CueControl cues;
    SamplerPreview preview;
    std::unique_ptr<SamplerPad> pad;
    StepSeqViewer steps;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipPlayerEditor)
};
