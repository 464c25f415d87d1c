#pragma once

#include "framework/views/XY_Graph.h"

#include <array>

class RingModProcessor;

/** The ring modulator's scope: the values of its display queue (carrier plus output, every
    sixteenth sample) wound round the centre as a spiral trail, a value u at u times a quarter
    of the smaller side from it. Each frame the previous picture fades, turns and zooms a
    little under the new stretch of trail; on the first beat of a bar (or while the transport
    stands) the fade, turn, zoom and colours drift at random. Dragging sets the linked
    parameters: the carrier rate across, the dry/wet mix up.

    Drains the processor's queue on the message thread when it repaints (the audio thread fills
    it); holds the processor, which outlives it. */
class CircleScope : public XY_Graph
{
public:
    explicit CircleScope (RingModProcessor* processor);

    void refreshGraph() override;

    /** The drift state, for views and tests. */
    float getFade() const noexcept          { return fade; }
    float getAngularSpeed() const noexcept  { return angularSpeed; }
    juce::Point<float> getLastPoint() const noexcept { return lastPoint; }

    /** The most points a frame's trail has, however many values arrived. */
    static constexpr int maxTrailPoints = 150;

private:
    void drift (float yValue);
    juce::Path buildTrail (int numValues, juce::Point<float> centre, float radius);

    RingModProcessor* processor;
    float angle = 0.0f;
    juce::Point<float> lastPoint;
    juce::Colour colour { juce::Colours::darkblue };
    std::array<float, 512> displayBuffer {};
    juce::AffineTransform transform;
    float hueSpeed = 0.0f;
    float saturation = 0.3f;
    float rotation = 0.03f;
    float fade = 0.75f;
    float zoomStep = 0.03f;
    float angularSpeed = 0.2f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircleScope)
};
