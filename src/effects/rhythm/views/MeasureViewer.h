#pragma once

#include "ui/style/ScreenLightOverlay.h"
#include "effects/rhythm/MeasureViewSource.h"
#include "framework/InternalPlugin.h"
#include "ui/style/ColorShiftingComponent.h"

/** The measure view of the stutter and the grain effect. It draws the level of the one-measure
    capture as it is recorded (an envelope rising above and hanging below the centre line), the
    recording point in gold, the grain's region and its playing point in light cyan (brighter
    while the effect is triggered) and, along the top, the window grid grain starts snap to and
    the grain grid.

    A press triggers the effect and picks the grain: its position (the press's place across
    the measure) and its length (height, long at the top). With "Live" on the press is
    momentary; the grain effect's press always is.

    The envelope is drawn into an image of its own, only the columns recorded since the last
    50 ms tick, each from its own samples; a resize stretches the drawing made so far.
    Reads the capture under its lock and the positions as plain values; holds the processor,
    which outlives it. Message thread. */
class MeasureViewer : public ColorShiftingComponent,
                      private juce::Timer,
                      private juce::ChangeListener
{
public:
    struct Options
    {
        /** The image follows the view at any size (otherwise only from 100 × 20 up). */
        bool rescaleAtAnySize = false;
        /** Every press is momentary, "Live" or not. */
        bool alwaysMomentary = false;
    };

    MeasureViewer (InternalPlugin& processor, const MeasureViewSource& source, Options options);
    ~MeasureViewer() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Draws the columns recorded since the last call; the timer calls it every 50 ms. */
    void drawNewColumns();

    const juce::Image& getEnvelopeImage() const noexcept { return envelope; }
    int getDrawnPosition() const noexcept                { return drawnPosition; }

    static constexpr int tickMs = 50;

private:
    void timerCallback() override                          { drawNewColumns(); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }
    void paintGrids (juce::Graphics&, float length);

    InternalPlugin& processor;
    const MeasureViewSource& source;
    const Options options;
    int drawnPosition = 0;
    juce::Image envelope;
    juce::Point<float> lastPoint;
    juce::WeakReference<MidiParam> positionParam, lengthParam, triggerParam;
    ScreenLightOverlay screenLight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeasureViewer)
};
