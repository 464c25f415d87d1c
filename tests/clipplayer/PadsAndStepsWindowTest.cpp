// Drum pads, the step editor and the preview strip in a window, on real players and clips,
// driven by mouse and key events through the window's peer.

#include "ClipViewTestSupport.h"
#include "clipplayer/views/MidiPatternDisplay.h"
#include "clipplayer/views/PreviewUI.h"
#include "clipplayer/views/SamplerPads.h"

namespace padsAndStepsWindowTest
{
using namespace lumenara::test;

TEST (DrumPads, SixteenPlayersInFourRowsFormAGridOfSquares)
{
    juce::OwnedArray<SamplePlayer> players;
    juce::Array<SamplePlayer*> list;
    for (int i = 0; i < 16; ++i)
        list.add (players.add (new SamplePlayer()));

    PadsContainer pads (list, 4);
    pads.setSize (200, 50);
    for (int i = 0; i < 16; ++i)
    {
        const auto b = pads.getPad (i)->getBounds();
        const auto size = b.getWidth();
        EXPECT_GE (size, 25) << i;
        EXPECT_EQ (b.getHeight(), size) << i;
        EXPECT_EQ (b.getPosition(), juce::Point<int> (5 + (i % 4) * size, 15 + (i / 4) * size)) << i;
    }
    // The container grew to hold the last pad.
    EXPECT_EQ (pads.getWidth(), pads.getPad (15)->getRight() + 5);
    EXPECT_EQ (pads.getHeight(), pads.getPad (15)->getBottom() + 5);
}

TEST (DrumPads, APressInTheLaunchAreaLaunchesAndOneAt55PercentDoesNot)
{
    PlayerRig rig;
    ASSERT_TRUE (loadSineFile (rig, "pad.wav", 48000));
    std::unique_ptr<SamplerPad> pad (rig.player.getPad());
    ViewWindow window (*pad, { 0, 0, 100, 100 });
    PeerInput mouse (*pad);
    auto* launch = rig.player.getControlParameter (SamplePlayer::launchParam);

    struct Case { juce::Point<float> at; bool launches; };
    const Case cases[] { { { 55.0f, 20.0f }, false }, { { 20.0f, 55.0f }, false }, { { 30.0f, 30.0f }, true } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (pad->isInLaunchArea (c.at.toInt()), c.launches) << c.at.toString();
        mouse.move (c.at);
        mouse.press (c.at);
        EXPECT_EQ (launch->getValue() > 0.0f, c.launches) << c.at.toString();
        const auto out = rig.run (4096);
        mouse.release (c.at);
        EXPECT_EQ (launch->getValue(), 0.0f);
        EXPECT_EQ (*std::max_element (out.begin(), out.end()) > 0.1f, c.launches) << c.at.toString();
    }

    // While it plays, the pad draws the clip's levels in the band below its middle.
    rig.run (rig.block);
    const auto shot = paintAlone (*pad);
    int lit = 0;
    for (int y = 52; y < 75; ++y)
        lit += shot.getPixelAt (50, y).getAlpha() > 20 ? 1 : 0;
    EXPECT_GT (lit, 5);
}

class StepEditorTest : public ::testing::Test
{
protected:
    StepEditorTest()
    {
        auto& s = StepEditorState::get();
        s.viewStart = 0.0f;
        s.viewEnd = 4.0f;
        s.quantInterval = 0.125f;
        s.selection.clear();
    }

    PlayerRig rig;
    MidiClip& clip = rig.player.getMidiClip();
    StepSeqViewer editor { rig.player.keyboardState, clip };
};

TEST_F (StepEditorTest, ADoubleClickAddsANoteOnEachGridOnceAndDeleteRemovesTheSelection)
{
    ViewWindow window (editor, { 0, 0, 500, 300 });
    PeerInput mouse (editor);
    ASSERT_EQ (editor.getNumRows(), 12);

    // View 0-4, a grid of 0.125: the row puts a quarter note on its grid of quarter notes
    // (30 % of the row is 1.2, on the grid 1.125), the editor one on its grid of bar
    // fractions (0.3 of the bar is 0.25 on the grid: 1.0). At 25 % both grids give 1.0, and
    // the note is added once.
    struct Case { int row; float at; std::vector<std::pair<float, float>> notes; };
    const Case cases[] = { { 3, 0.3f,  { { 1.125f, 1.375f }, { 1.0f, 1.25f } } },
                           { 5, 0.25f, { { 1.0f, 1.25f } } } };

    for (const auto& c : cases)
    {
        auto* row = editor.getRow (c.row);
        auto* seq = row->getSequence();
        ASSERT_EQ (row->getNoteNumber(), 60 + c.row);
        mouse.doubleClick (editor.getLocalPoint (row, juce::Point<float> (c.at * (float) row->getWidth(), (float) row->getHeight() / 2.0f)));

        ASSERT_EQ (seq->getNumNotes(), (int) c.notes.size()) << c.at;
        for (int i = 0; i < (int) c.notes.size(); ++i)
        {
            EXPECT_FLOAT_EQ (seq->getNote (i)->start, c.notes[(size_t) i].first) << c.at;
            EXPECT_FLOAT_EQ (seq->getNote (i)->end, c.notes[(size_t) i].second) << c.at;
            EXPECT_EQ (seq->getNote (i)->getNoteNumber(), 60 + c.row);
        }
    }

    auto* row = editor.getRow (5);
    auto* seq = row->getSequence();
    pumpMessages (80);
    ASSERT_EQ (row->getNumBoxes(), 1);

    // A click on the box selects it; Delete in its row removes it and empties the selection.
    auto* box = row->getBox (0);
    const auto onBox = editor.getLocalPoint (box, box->getLocalBounds().getCentre().toFloat());
    mouse.click (onBox);
    ASSERT_TRUE (StepEditorState::get().isSelected (seq->getNote (0).get()));
    ASSERT_TRUE (giveKeyboardFocus (*row));
    editor.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_EQ (seq->getNumNotes(), 0);
    EXPECT_TRUE (StepEditorState::get().selection.isEmpty());
}

TEST_F (StepEditorTest, DraggingABoxMovesItOnTheGridAndBySemitones)
{
    ViewWindow window (editor, { 0, 0, 500, 300 });
    PeerInput mouse (editor);
    auto* row = editor.getRow (2);
    row->getSequence()->addNoteOn (1.0f, 0.5f, 1.0f);
    row->refreshRow();
    pumpMessages (60);
    ASSERT_EQ (row->getNumBoxes(), 1);

    auto* box = row->getBox (0);
    const auto from = editor.getLocalPoint (box, box->getLocalBounds().getCentre().toFloat());
    mouse.move (from);
    ASSERT_EQ (box->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));

    // A quarter note to the right (and two rows down): the note moves on the grid and by
    // two semitones down.
    const auto quarter = (float) row->getWidth() / 4.0f;
    const auto rowHeight = (float) row->getHeight();
    mouse.drag (from, from + juce::Point<float> (quarter, 2.0f * rowHeight + 2.0f), 8);

    auto* lower = clip.getBeatSequence (60);
    ASSERT_EQ (lower->getNumNotes(), 1);
    EXPECT_EQ (row->getSequence()->getNumNotes(), 0);
    EXPECT_FLOAT_EQ (lower->getNote (0)->start, 2.0f);
    EXPECT_FLOAT_EQ (lower->getNote (0)->end, 2.5f);
}

TEST_F (StepEditorTest, TheVelocityLaneDrawsVelocityOneAtTheTopAndZeroAtTheBottom)
{
    ViewWindow window (editor, { 0, 0, 500, 300 });
    clip.getBeatSequence (60)->addNoteOn (0.0f, 1.0f, 1.0f);
    clip.getBeatSequence (61)->addNoteOn (2.0f, 1.0f, 0.0f);
    auto& lane = editor.getVelocityLane();
    const auto shot = paintAlone (lane);
    const auto H = (float) lane.getHeight(), W = (float) lane.getWidth();

    struct Case { float x; float y; };
    const Case marks[] { { 0.1f * W, 0.05f * H }, { 0.6f * W, 0.95f * H } };
    for (const auto& m : marks)
    {
        const auto drawn = shot.getPixelAt ((int) m.x, (int) m.y);
        const auto clear = shot.getPixelAt ((int) m.x, (int) (m.y < H / 2 ? m.y + 6.0f : m.y - 6.0f));
        EXPECT_TRUE (differ (drawn, clear, 20)) << m.y << ": " << drawn.toString() << " " << clear.toString();
    }

    // A press on a note and a drag up raise the velocity of the selection.
    PeerInput mouse (editor);
    const auto on = editor.getLocalPoint (&lane, juce::Point<float> (0.6f * W, 0.95f * H - 1.0f));
    mouse.drag (on, on - juce::Point<float> (0.0f, 0.45f * H), 4);
    EXPECT_NEAR (clip.getBeatSequence (61)->getNote (0)->getVelocity(), 0.5f, 0.05f);
}

TEST (PreviewStrip, AStorePreviewOffersItsPurchaseAndPlaysFromItsButtons)
{
    PlayerRig rig;
    ASSERT_TRUE (loadSineFile (rig, "Bright Keys_p.wav", 48000));
    SamplerPreview strip (&rig.player);
    ViewWindow window (strip, { 0, 0, 300, 60 });
    pumpMessages (80);

    auto& wave = strip.getWaveform();
    auto& buy = wave.getPurchaseButton();
    EXPECT_TRUE (buy.isVisible());
    EXPECT_GE (buy.getWidth(), 20);
    EXPECT_EQ (buy.getRight(), wave.getWidth() - 5);

    // Play plays from the first cue; stop stops.
    PeerInput mouse (strip);
    mouse.click (strip.getPlayButton().getBounds().getCentre().toFloat());
    auto out = rig.run (4096);
    EXPECT_GT (*std::max_element (out.begin(), out.end()), 0.1f);
    mouse.click (strip.getStopButton().getBounds().getCentre().toFloat());
    rig.run (4096);
    EXPECT_FALSE (rig.player.isPlaying());
}
}
