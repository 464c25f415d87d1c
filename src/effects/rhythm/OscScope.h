#pragma once

#include "ScreenLightOverlay.h"
#include "framework/InternalPlugin.h"
#include "ui/style/SyncRepaintComponent.h"

/** An oscilloscope of a processor's output: the last 1000 samples of the left channel of the
    processor's output stage, drawn free-running (no trigger) with fading trails whose glow
    drifts at random and follows the signal's peak. The vertical scale never spans less than
    -1.1 to 1.1; louder signals widen it to their extremes.

    The processor is held weakly: the view draws only its background once it is gone. Message
    thread; it drains the output stage's queue as it paints, on the display's refresh. */
class OscScope : public SyncRepaintComponent
{
public:
    explicit OscScope (InternalPlugin* processor);
    ~OscScope() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int displayLength = 1000;

    /** The glow, 0 to 1, which the trails' persistence follows. */
    float getGlow() const noexcept { return glow; }

protected:
    /** A frame whenever the output stage queued new samples; the trails fade on a second more. */
    bool hasNewFrame() override;

private:
    void drainQueue();
    juce::Path tracePath() const;
    void drawTrails (juce::Graphics&, const juce::Path&, float peak);

    juce::Image trails[2] { { juce::Image::ARGB, 500, 100, true }, { juce::Image::ARGB, 500, 100, true } };
    juce::uint8 current = 0;
    juce::WeakReference<InternalPlugin> processor;
    ViewFeed<AudioNode::Scopes>::Attachment scopes;   // the output's samples, queued while the scope is shown
    float glow = 0.8f;
    juce::Random random { juce::Time::currentTimeMillis() };
    float driftRate = random.nextFloat() * 10.0f;
    juce::Array<float> display;
    int writeIndex = 0;
    ScreenLightOverlay screenLight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscScope)
};
