#pragma once

#include "dsp/LockFreeQueue.h"
#include "framework/ViewFeed.h"
#include "ui/style/SyncRepaintComponent.h"

class LumenaraSynthAP;

/** The animated background of the synthesizer's editor: the synthesizer's recent output as a
    glowing trace over a feedback picture that zooms outward a little every frame, so older
    frames stream towards the edges and fade, with a few random sparkles per frame.

    Two images take turns: each frame fades the previous one, draws it zoomed into the
    current one with the sparkles and the new trace (none while all is silent), shows the current one and washes it for
    the next frame. The trace is a ring of the newest samples of the processor's oscilloscope
    queue (every tenth sample of the left output channel), half as many as the view is wide;
    the queue exists while the view does.

    Message thread only, repainting on the display's refresh while the output sounds and for
    two seconds after it fell silent, until the last trace has faded; then the picture rests
    (no sparkles) until sound comes back, so a quiet synthesizer costs nothing to show. A
    paint that is not a new frame (a control over the scope repainting) redraws the frame
    last shown. The audio thread fills the queue, which is lock-free; the processor is not
    owned and outlives the view. */
class FMOscScope : public SyncRepaintComponent
{
public:
    explicit FMOscScope (LumenaraSynthAP* processor);

    void paint (juce::Graphics&) override;
    void resized() override;

    int getRingSize() const noexcept          { return ring.size(); }
    int getWritePosition() const noexcept     { return writePos; }
    float getFade() const noexcept            { return fade; }

    /** The largest sample of the ring (signed) and the ring's level, as the last frame that
        read new samples found them. */
    float getPeak() const noexcept            { return peak; }
    float getLevel() const noexcept           { return level; }

    /** The trace's core colour for a peak and a level, from the view's accent colour. */
    juce::Colour traceColourFor (float peakValue, float levelValue) const;

    static constexpr int minWidth = 60, minHeight = 20;

    /** Frames drawn after the output fell silent: the feedback picture fades out meanwhile. */
    static constexpr int fadeOutFrames = 80;

    /** Takes what the queue holds: true when it brought sound, or the first silence after it. */
    bool hasNewFrame() override;

private:
    void drawFrame();
    void fadeAndDrift (juce::Image& previous, juce::Image& current);
    /** Takes the queued samples into the ring and the trace; false when too few were ready. */
    bool readNewSamples();
    void drawSparkles (juce::Image& current);
    void drawTrace (juce::Graphics&, int w, int h);
    void wash (juce::Image& current);
    void drawDebugText (juce::Graphics&);

    juce::Image imageA { juce::Image::ARGB, 300, 600, true };
    juce::Image imageB { juce::Image::ARGB, 300, 600, true };
    bool drawIntoA = false, anyFrameShown = false, samplesTaken = false, sounding = false;
    LumenaraSynthAP* processor;
    ViewFeed<LockFreeQueue>::Attachment scopeQueue;   // the processor feeds the queue while the view is attached
    juce::Array<float> ring;
    int writePos = 0;
    float fade;
    float peak = 0.0f, level = 0.0f;
    juce::Path trace;
    juce::Random& random = juce::Random::getSystemRandom();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FMOscScope)
};
