#pragma once

#include "ui/style/ScreenLightOverlay.h"
#include "ui/style/ColorShiftingComponent.h"

#include "framework/MySharedData.h"

#include <vector>

class GlitchProcessor;

/** The glitch machine's view of its capture ring: the level of the two measures it holds as a
    curve mirrored about the centre line (the ring across the whole width), the slice that plays
    between two lines with the rest of the measure shaded, and the read position, both on a
    one-measure scale. Repaints every 100 ms.

    Reads the ring under the processor's capture lock and the slice and play position as plain
    values; the processor outlives it. Message thread. */
class StutterViewer : public ColorShiftingComponent,
                      private juce::Timer
{
public:
    explicit StutterViewer (GlitchProcessor* processor);

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override { repaint(); }
    void paintLevelCurve (juce::Graphics&, juce::Colour base);
    void paintSlice (juce::Graphics&);

    GlitchProcessor* processor;
    juce::SharedResourcePointer<MySharedData> sharedData;
    ScreenLightOverlay screenLight;
    std::vector<float> columnLevels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StutterViewer)
};
