// The step-sequence editor on a real screen: what the window shows, read back from the X
// server, follows the steps the mouse writes and the playing position as the sequence runs.

#include "ModUITestSupport.h"

#include "modulation/SeqMod.h"
#include "support/PeerInput.h"
#include "support/WindowPixels.h"
#include "ui/modulation/SeqModUI.h"

namespace stepSequenceGraphWindowTest
{
using namespace lumenara::test;

namespace
{
    /** The pixels that differ by more than a little in any channel (all of them for pictures
        of different sizes). */
    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return juce::jmax (a.getWidth() * a.getHeight(), b.getWidth() * b.getHeight(), 1);

        int differing = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (! coloursClose (a.getPixelAt (x, y), b.getPixelAt (x, y), 24))
                    ++differing;

        return differing;
    }

    struct OnScreen
    {
        OnScreen()
        {
            defaultStyle();
            seq.syncParam.setParamValue (0.0f);   // runs on its own clock, not the host's
            editor.reset (dynamic_cast<SeqModUI*> (seq.getEditor()));
            editor->setSize (350, 300);
            editor->setTopLeftPosition (100, 100);
            editor->addToDesktop (0);
            editor->setVisible (true);
        }

        ~OnScreen() { editor->removeFromDesktop(); }

        SeqModUI::ModGraph& graph() { return editor->getGraph(); }

        /** The graph as the screen shows it, and as it paints afresh. */
        juce::Image shown()   { return windowPixels (*editor).getClippedImage (graph().getBounds()).convertedToFormat (juce::Image::RGB); }
        juce::Image painted() { return editor->createComponentSnapshot (graph().getBounds()).convertedToFormat (juce::Image::RGB); }

        /** What the screen shows a moment later (a busy machine may delay a frame). Read
            before anything is painted afresh: painting a picture of the editor may itself
            start a repaint of it. */
        juce::Image shownSoon()
        {
            pumpMessages (300);
            return shown();
        }

        /** Lets the sequence play on, as the audio thread does, until its position has moved on
            by a quarter of the cycle. */
        void playAQuarterOn()
        {
            auto state = seq.getCurrentState();
            ASSERT_NE (state, nullptr);
            const auto start = seq.getCurrentPercentage();
            state->numSamples = 512;
            for (int block = 0; block < 10000 && std::abs (seq.getCurrentPercentage() - start) < 0.25f; ++block)
                seq.processAutomation (state);
            ASSERT_GE (std::abs (seq.getCurrentPercentage() - start), 0.25f);
        }

        AutoMod::Ptr owner { new SeqMod() };
        SeqMod& seq { dynamic_cast<SeqMod&> (*owner) };
        std::unique_ptr<SeqModUI> editor;
    };
}

TEST (StepSequenceGraphOnScreen, AStrokeShowsInTheNextFrameAndTheDotMovesWhileTheSequenceRuns)
{
    OnScreen screen;
    ASSERT_TRUE (pumpUntil ([&] { return screen.editor->isShowing(); }));
    ASSERT_TRUE (screen.shown().isValid()) << "the window could not be read back";
    ASSERT_TRUE (pumpUntil ([&] { return differingPixels (screen.shown(), screen.painted()) == 0; }, 10000));
    const auto before = screen.shown();

    // A stroke along the top of the graph writes the steps under it at 1; they show while the
    // button is still down.
    auto& graph = screen.graph();
    const auto w = (float) graph.getWidth();
    const auto top = graph.getBounds().toFloat().getTopLeft();
    PeerInput mouse (*screen.editor);
    mouse.move (top + juce::Point<float> (0.3f * w, 0.0f));
    mouse.press (top + juce::Point<float> (0.3f * w, 0.0f));
    pumpMessages (60);
    for (int i = 1; i <= 6; ++i)
        mouse.dragTo (top + juce::Point<float> ((0.3f + 0.025f * (float) i) * w, 0.0f));
    ASSERT_NEAR (screen.seq.getAutoVal (0.35f), 1.0f, 1.0e-4f);

    const auto afterStroke = screen.shownSoon();
    EXPECT_GT (differingPixels (before, afterStroke), 200) << "the stroke does not show";
    EXPECT_EQ (differingPixels (afterStroke, screen.painted()), 0);
    mouse.release (top + juce::Point<float> (0.45f * w, 0.0f));

    // The playing position moves on by a quarter: the dot the screen shows moves with it,
    // without a single event of the window's own.
    mouse.leave();
    const auto beforePlaying = screen.shownSoon();
    screen.playAQuarterOn();

    const auto afterPlaying = screen.shownSoon();
    EXPECT_GE (differingPixels (beforePlaying, afterPlaying), 16) << "the position dot does not move";
    EXPECT_EQ (differingPixels (afterPlaying, screen.painted()), 0);
}

} // namespace stepSequenceGraphWindowTest
