#pragma once

#include "XY_Graph.h"
#include "dsp/LockFreeQueue.h"

/** The stereo scope: left samples across, right samples down, drawn as a glowing trail that
    fades, turns and zooms a little each frame, with a random drift of those three on the first
    beat of every bar. Dragging in it sets its two linked parameters, when it has them.

    The processor feeds the two queues on the audio thread; the scope drains them on the
    message thread when it repaints (single producer, single consumer, no lock). */
class Goniometer : public XY_Graph
{
public:
    Goniometer (LockFreeQueue::Ptr left, LockFreeQueue::Ptr right);

    void refreshGraph() override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    float getEnergy() const noexcept      { return energy; }
    float getZoom() const noexcept        { return zoom; }
    float getSpin() const noexcept        { return spin; }
    float getPersistence() const noexcept { return persistence; }

protected:
    /** A frame for every batch of new samples (the trail fades on for a second after the last). */
    bool hasNewFrame() override;

private:
    void drain (LockFreeQueue&, juce::Array<float>&);
    void drift();

    LockFreeQueue::Ptr leftQueue, rightQueue;
    juce::Array<float> leftBuffer, rightBuffer;
    float energy = 0.0f;
    float zoom = 1.05f;
    float spin = 0.0f;
    float persistence = 0.75f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Goniometer)
};
