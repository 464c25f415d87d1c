#pragma once

#include "modulation/ADSRMod.h"
#include "ui/style/SyncRepaintComponent.h"

#include <array>

/** Draws an envelope's shape from its parameters, marks where its current state is, and
    bends it: a vertical drag over the attack, decay or release segment changes that segment's
    slope, over the sustain segment the sustain level (100 pixels span the whole range).

    It does not own the envelope; whoever holds the graph keeps the envelope alive. Message
    thread only; it reads the envelope's parameters and state while the audio thread runs it. */
class ADSR_GenGraph : public SyncRepaintComponent,
                      public juce::ChangeListener
{
public:
    enum Segment { none = 0, attackSegment, decaySegment, sustainSegment, releaseSegment };

    explicit ADSR_GenGraph (ADSRMod* envelope);
    ~ADSR_GenGraph() override;

    void setADSR (ADSRMod* envelope);

    /** The shares of the drawing width the four segments took at the last paint. */
    const std::array<float, 4>& getSegmentWidths() const noexcept { return widths; }
    int getSegmentUnderPointer() const noexcept { return segment; }

    /** The four shares for the envelope's present times; all 0 when its times add up to 0. */
    static std::array<float, 4> segmentWidthsFor (float attackMs, float decayMs, float releaseMs) noexcept;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

protected:
    /** A frame when the shape or the marked state would move. */
    bool hasNewFrame() override;

private:
    void pickSegment (int x);

    std::array<float, 4> widths {};
    std::array<float, 4> pressValues {};
    int segment = none;
    ADSRMod* adsr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSR_GenGraph)
};
