// The synthesizer's editor on a real screen (the program runs under Xvfb), left alone: once
// its pictures have settled it paints nothing at all, and sound reaching the oscilloscope sets
// it moving again.

#include "SynthEditorTestSupport.h"

#include "ui/editor/AP_Editor.h"
#include "ui/editor/LumenaraSynthUI.h"

namespace synthEditorIdleWindowTest
{
using namespace lumenara::test;

namespace
{
    /** A transparent cover over the whole editor: every repaint of anything under it paints it. */
    struct PaintCounter : juce::Component
    {
        PaintCounter() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    };

    int paintsDuring (PaintCounter& counter, int ms)
    {
        const auto before = counter.paints;
        pumpMessages (ms);
        return counter.paints - before;
    }
}

using SynthEditorIdle = SynthEditorTest;

TEST_F (SynthEditorIdle, AnUntouchedEditorPaintsNothingUntilSoundComes)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (synth->createEditor());
    auto* window = dynamic_cast<AP_Editor*> (editor.get());
    ASSERT_NE (window, nullptr);
    auto* view = dynamic_cast<LumenaraSynthUI*> (window->getNativeUI());
    ASSERT_NE (view, nullptr);

    PaintCounter counter;
    window->addAndMakeVisible (counter);
    counter.setBounds (window->getLocalBounds());
    counter.setAlwaysOnTop (true);

    window->setTopLeftPosition (20, 20);
    window->addToDesktop (0);
    window->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return window->isShowing(); }));

    // The scope fades out what it showed at the start; then the editor rests.
    EXPECT_TRUE (pumpUntil ([&] { return paintsDuring (counter, 1000) == 0; }, 10000));
    EXPECT_EQ (paintsDuring (counter, 1000), 0);

    // A sounding output wakes the background.
    auto* queue = synth->getScopeFeed().get();
    ASSERT_NE (queue, nullptr);
    int painted = 0;
    for (int i = 0; i < 10; ++i)
    {
        std::vector<float> tone (100);
        for (size_t k = 0; k < tone.size(); ++k)
            tone[k] = 0.5f * std::sin (0.3f * (float) (k + 100 * (size_t) i));
        queue->writeTo (tone.data(), (int) tone.size());
        painted += paintsDuring (counter, 60);
    }
    EXPECT_GT (painted, 5);

    window->removeChildComponent (&counter);
    window->removeFromDesktop();
}

} // namespace synthEditorIdleWindowTest
