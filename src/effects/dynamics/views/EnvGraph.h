#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/ScreenSheen.h"

class EnvFollowerProcessor;
class MidiParam;

/** The envelope follower's display: two scrolling histories of 300 blocks, the input level in
    dB in the lower two thirds (0 dB at the top of that area, the floor at its bottom) and the
    envelope in the upper third (0 at the top, 1 at the bottom), with bevelled edges and a
    sheen lit from where the view stands on the screen. Repaints every 40 ms.

    A bound parameter, when given, sets the level floor (its value - 15 dB) and is what the
    mouse edits; without one the floor is -100 dB and the mouse does nothing.

    Message thread only; the processor (and the parameter) are not owned and must outlive the
    graph, which drains the processor's level and envelope queues when it paints. */
class EnvGraph : public ColorShiftingComponent,
                 private juce::Timer
{
public:
    static constexpr int historyLength = 300;

    EnvGraph (EnvFollowerProcessor* processor, MidiParam* boundParam);
    ~EnvGraph() override;

    /** The level floor in dB. */
    float getFloor() const noexcept;

    /** The level and envelope at ring slot i. */
    float getLevelAt (int i) const noexcept     { return levelHistory[i]; }
    float getEnvelopeAt (int i) const noexcept  { return envelopeHistory[i]; }
    int getLevelWriteIndex() const noexcept     { return levelWriteIndex; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override { repaint(); }
    void readQueues();

    EnvFollowerProcessor* processor;
    MidiParam* boundParam;
    juce::Array<float> levelHistory, envelopeHistory;
    int levelWriteIndex = 0, envelopeWriteIndex = 0;
    ScreenSheen sheen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvGraph)
};
