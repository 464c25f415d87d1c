#pragma once

#include "ui/style/ScreenLightOverlay.h"
#include "effects/rhythm/ProbabilitySequencer.h"
#include "framework/MySharedData.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/FrameDigest.h"

/** The editor of a ProbabilitySequencer: one bar per step whose height is the step's chance,
    drawn by clicking and dragging across the bars, the step that fired last in the accent
    colour and a line at the shared transport's place in the measure.

    The sequencer belongs to the processor that owns it, which outlives this view. Message
    thread; it reads the chances and lastStep without locks and repaints every 100 ms. */
class ChanceSequenceUI : public ColorShiftingComponent,
                         private juce::Timer
{
public:
    explicit ChanceSequenceUI (ProbabilitySequencer* sequencer);

    void setSequencer (ProbabilitySequencer*);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    /** Views narrower than this draw nothing. */
    static constexpr int minimumWidth = 80;

private:
    void timerCallback() override { repaint(); }
    void setProbability (const juce::MouseEvent&);
    void paintSteps (juce::Graphics&, juce::Colour raised, bool lightTheme);
    void paintBars (juce::Graphics&, juce::Colour light, bool lightTheme, int fired);
    void paintMeasurePosition (juce::Graphics&);
    void paintLabels (juce::Graphics&);

    ProbabilitySequencer* sequencer;
    juce::SharedResourcePointer<MySharedData> sharedData;
    ScreenLightOverlay screenLight;
    juce::Image stepsPicture;
    FrameDigest stepsDigest;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChanceSequenceUI)
};
