// The on-screen keyboard in a real window (the program runs under Xvfb): hit testing asks
// whether a point is really on the keyboard, which needs it on the desktop.

#include "ui/style/MidiMonitorView.h"
#include "ui/style/VQ_MidiKeyboardComponent.h"

#include "framework/FrameworkTestProcessors.h"
#include "support/MessagePump.h"
#include "synth/LumenaraSynthAP.h"
#include "WidgetTestSupport.h"

namespace vQ_MidiKeyboardWindowTest
{
using namespace lumenara::test;

namespace
{
    // One note event in the order it arrived; on tells a note-on from a note-off.
    struct Played
    {
        bool on;
        int channel, note;
        float velocity;
    };

    /** Records what reaches the keyboard state, as the processor would receive it. */
    struct StateRecorder : juce::MidiKeyboardState::Listener
    {
        // Registers for its whole lifetime and deregisters in the destructor, so the state must
        // outlive the recorder.
        explicit StateRecorder (juce::MidiKeyboardState& s) : state (s) { state.addListener (this); }
        ~StateRecorder() override { state.removeListener (this); }

        void handleNoteOn (juce::MidiKeyboardState*, int ch, int note, float v) override { played.push_back ({ true, ch, note, v }); }
        void handleNoteOff (juce::MidiKeyboardState*, int ch, int note, float v) override { played.push_back ({ false, ch, note, v }); }

        juce::MidiKeyboardState& state;
        std::vector<Played> played;
    };

    /** Exposes the note names the keyboard draws. */
    struct Keyboard : VQ_MidiKeyboardComponent
    {
        using VQ_MidiKeyboardComponent::VQ_MidiKeyboardComponent;
        using VQ_MidiKeyboardComponent::getWhiteNoteText;
    };

    // Member order matters: the keyboard and the recorder both refer to state, so state is built
    // first and destroyed last. The recorder sees just what the keyboard puts into the state.
    struct KeyboardTest : ::testing::Test
    {
        KeyboardTest()
        {
            defaultStyle();
            keyboard.addToDesktop (0);
            keyboard.setVisible (true);
        }

        /** 800 × 80 with two octaves from C 48: everything fits, no scrolling. */
        void layOutTwoOctaves()
        {
            // C 48 to C 72 holds 15 white keys, and 15 * 16 = 240 pixels fit easily into 800.
            keyboard.setAvailableRange (48, 72);
            keyboard.setSize (800, 80);
        }

        // Calls the keyboard's pointer handling directly instead of sending mouse events; source
        // tells several pointers apart.
        void press (int x, int y, int source = 0) { keyboard.updateNoteUnderMouse ({ x, y }, true, source); }
        void lift (int x, int y, int source = 0) { keyboard.updateNoteUnderMouse ({ x, y }, false, source); }

        juce::MidiKeyboardState state;
        Keyboard keyboard { state, VQ_MidiKeyboardComponent::horizontalKeyboard };
        StateRecorder recorder { state };
    };
}

TEST_F (KeyboardTest, KeysHaveTheClassicGeometryAndVelocityGrowsTowardTheFront)
{
    layOutTwoOctaves();
    EXPECT_EQ (keyboard.getKeyWidth(), 16.0f);
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 48.0f);
    EXPECT_FALSE (keyboard.areScrollButtonsShown());

    // C# sits 0.58 of a white key in, 0.7 of one wide; the black keys are 56 pixels long.
    EXPECT_EQ (keyboard.getKeyStartPosition (49), 9);
    // With white keys 16 wide, 0.58 * 16 = 9.28 gives the start 9 and 0.7 * 16 = 11.2 gives the
    // width 11. The rectangle spans the full height of 80 although the black key itself ends at
    // 56.
    EXPECT_EQ (keyboard.getWhiteNotePos (49), juce::Rectangle<int> (9, 0, 11, 80));

    // Velocity is the distance from the back edge divided by the length of the key that was hit:
    // 28 / 56 on a black key, 79 / 80 on a white one. At x = 230, 230 / 16 = 14.4 falls on the
    // 15th white key, C 72; the keys end at 240, so 250 misses.
    const struct { int x, y, note; float velocity; } hits[] = {
        { 12, 28, 49, 0.5f },          // black key, half way down its length
        { 12, 56, 48, 56.0f / 80.0f }, // below the black key: the white one
        { 4, 79, 48, 79.0f / 80.0f },  // the front edge of a white key
        { 230, 10, 72, 10.0f / 80.0f },
        { 250, 10, -1, 0.0f },         // beyond the highest key
        { 4, 80, -1, 0.0f },           // outside the component
    };

    for (const auto& h : hits)
    {
        SCOPED_TRACE (juce::String (h.x) + ", " + juce::String (h.y));
        // Starts at a value no hit can produce, so the check also proves that a miss writes 0
        // instead of leaving v alone.
        float v = -1.0f;
        EXPECT_EQ (keyboard.xyToNote ({ h.x, h.y }, v), h.note);
        EXPECT_FLOAT_EQ (v, h.velocity);
    }
}

TEST_F (KeyboardTest, VerticalKeyboardsTurnTheKeysToFaceTheirSide)
{
    keyboard.setAvailableRange (48, 72);
    keyboard.setSize (80, 800);

    // Facing left, depth is counted from the right edge: x = 60 is 80 - 60 = 20 pixels into a
    // black key 56 long. Facing right, pitch is counted from the bottom: y = 788 is 800 - 788 = 12
    // pixels up, inside C#, which covers 9 to 20.
    const struct { VQ_MidiKeyboardComponent::Orientation orientation; int x, y, note; float velocity; } hits[] = {
        // Facing left: low notes at the top, the keys' back edge on the right.
        { VQ_MidiKeyboardComponent::verticalKeyboardFacingLeft, 79, 4, 48, 1.0f / 80.0f },
        { VQ_MidiKeyboardComponent::verticalKeyboardFacingLeft, 1, 4, 48, 79.0f / 80.0f },
        { VQ_MidiKeyboardComponent::verticalKeyboardFacingLeft, 60, 12, 49, 20.0f / 56.0f },
        // Facing right: low notes at the bottom, the back edge on the left.
        { VQ_MidiKeyboardComponent::verticalKeyboardFacingRight, 1, 796, 48, 1.0f / 80.0f },
        { VQ_MidiKeyboardComponent::verticalKeyboardFacingRight, 20, 788, 49, 20.0f / 56.0f },
    };

    for (const auto& h : hits)
    {
        SCOPED_TRACE (juce::String (h.x) + ", " + juce::String (h.y));
        keyboard.setOrientation (h.orientation);
        float v = -1.0f;
        EXPECT_EQ (keyboard.xyToNote ({ h.x, h.y }, v), h.note);
        EXPECT_FLOAT_EQ (v, h.velocity);
    }

    // The last row left the keyboard facing right, so the lowest key sits at the bottom: 800 - 16
    // = 784.
    EXPECT_EQ (keyboard.getWhiteNotePos (48), juce::Rectangle<int> (0, 784, 80, 16));
}

TEST_F (KeyboardTest, PressingAndDraggingPlaysAndReleasesNotes)
{
    layOutTwoOctaves();
    keyboard.setMidiChannel (3);

    press (4, 79);    // C 48, near full velocity
    press (20, 79);   // dragged onto D 50
    lift (20, 79);

    // Dragging yields on 48, off 48, on 50, off 50. The old note is released before the new one
    // starts, so a drag never leaves both sounding.
    ASSERT_EQ (recorder.played.size(), 4u);
    EXPECT_TRUE (recorder.played[0].on && recorder.played[0].note == 48 && recorder.played[0].channel == 3);
    EXPECT_NEAR (recorder.played[0].velocity, 79.0f / 80.0f, 0.01f);
    EXPECT_TRUE (! recorder.played[1].on && recorder.played[1].note == 48);
    EXPECT_TRUE (recorder.played[2].on && recorder.played[2].note == 50);
    EXPECT_TRUE (! recorder.played[3].on && recorder.played[3].note == 50);
    EXPECT_FALSE (state.isNoteOn (3, 50));

    // A fixed velocity when the pointer position is not used.
    keyboard.setVelocity (0.6f, false);
    // From its position this press would get 10 / 80 = 0.125, so reading 0.6 shows the height is
    // ignored.
    press (4, 10);
    EXPECT_FLOAT_EQ (recorder.played.back().velocity, 0.6f);
    lift (4, 10);
}

TEST_F (KeyboardTest, TwoPointersOnOneNoteReleaseItOnlyWhenBothLift)
{
    layOutTwoOctaves();

    press (4, 60, 0);
    press (6, 60, 3);
    // The second pointer on a held key sends another note-on for the same note.
    ASSERT_EQ (recorder.played.size(), 2u);
    EXPECT_TRUE (recorder.played[1].on && recorder.played[1].note == 48);

    lift (4, 60, 0);
    // Source 3 still holds the key, so the first lift sends nothing.
    EXPECT_EQ (recorder.played.size(), 2u);
    lift (6, 60, 3);
    ASSERT_EQ (recorder.played.size(), 3u);
    EXPECT_FALSE (recorder.played[2].on);

    // Sources beyond the ten the keyboard follows are ignored.
    press (4, 60, 10);
    press (4, 60, 250);
    EXPECT_EQ (recorder.played.size(), 3u);
}

TEST_F (KeyboardTest, ComputerKeysPlayFromNoteSeventyTwo)
{
    layOutTwoOctaves();
    juce::String held;
    // Replaces the real key query, so a test "presses" keys by editing held and then calling
    // keyStateChanged, which looks up what is down.
    keyboard.isKeyDown = [&held] (const juce::KeyPress& k) { return held.containsChar ((juce::juce_wchar) k.getKeyCode()); };

    held = "a";
    EXPECT_TRUE (keyboard.keyStateChanged (true));
    held = "aw;";
    // "a" was already down, so this call starts only the notes for "w" and ";". The return value
    // tells whether anything changed.
    EXPECT_TRUE (keyboard.keyStateChanged (true));
    EXPECT_FALSE (keyboard.keyStateChanged (true));  // nothing new

    EXPECT_TRUE (state.isNoteOn (1, 72));
    EXPECT_TRUE (state.isNoteOn (1, 73));
    EXPECT_TRUE (state.isNoteOn (1, 88));  // ";" is the 17th key, offset 16

    held = "w;";
    // "a" is missing from held now, so its note 72 ends while the other two stay on.
    EXPECT_TRUE (keyboard.keyStateChanged (false));
    EXPECT_FALSE (state.isNoteOn (1, 72));
    EXPECT_FLOAT_EQ (recorder.played.back().velocity, 0.0f);

    // Losing the focus lets go of every typed note.
    keyboard.focusLost (juce::Component::focusChangedByMouseClick);
    EXPECT_FALSE (state.isNoteOn (1, 73));
    EXPECT_FALSE (state.isNoteOn (1, 88));
}

TEST_F (KeyboardTest, ScrollButtonsMoveTheLowestKeyByAnOctave)
{
    int changes = 0;
    struct Counter : juce::ChangeListener
    {
        explicit Counter (int& n) : count (n) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int& count;
    } counter (changes);
    // The counter is a local while the keyboard belongs to the fixture and lives longer, so the
    // listener has to be removed before the test returns.
    keyboard.addChangeListener (&counter);

    keyboard.setSize (400, 80);
    // The range is not narrowed in this test, so the keys need more than 400 pixels. Each button
    // takes 12 pixels at its end, which puts the upper one at 400 - 12 = 388.
    ASSERT_TRUE (keyboard.areScrollButtonsShown());
    EXPECT_EQ (keyboard.getScrollButton (-1).getBounds(), juce::Rectangle<int> (0, 0, 12, 80));
    EXPECT_EQ (keyboard.getScrollButton (1).getBounds(), juce::Rectangle<int> (388, 0, 12, 80));
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 48.0f);
    EXPECT_EQ (keyboard.getKeyStartPosition (48), 12);  // right of the down button

    // A step goes to the nearest C beyond the current key, not by a fixed twelve notes: from 50,
    // down gives 48 and up gives 60, while from 48, down gives 36. At 0 there is nothing lower, so
    // the key stays.
    const struct { int start, step, expected; } steps[] = {
        { 48, -1, 36 }, { 48, 1, 60 }, { 50, -1, 48 }, { 50, 1, 60 }, { 12, -1, 0 }, { 0, -1, 0 },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.start) + " " + juce::String (s.step));
        keyboard.setLowestVisibleKey (s.start);
        // triggerClick posts the click to the message loop, so the new position shows up only once
        // messages are pumped.
        keyboard.getScrollButton (s.step).triggerClick();
        EXPECT_TRUE (pumpUntil ([&] { return keyboard.getLowestVisibleKey() == (float) s.expected; }));
        EXPECT_TRUE (keyboard.areScrollButtonsShown());  // the keys still do not fit
    }

    // Change messages are delivered asynchronously and may be merged, hence the wait and a check
    // for at least one rather than an exact count.
    EXPECT_TRUE (pumpUntil ([&] { return changes > 0; }));
    keyboard.removeChangeListener (&counter);
}

TEST_F (KeyboardTest, ARangeThatFitsShowsNoButtonsAndStartsAtItsLowestNote)
{
    // 24 to 60 is 22 white keys, or 352 pixels. Since they fit into 800, the requested lowest key
    // of 40 gives way to the start of the range.
    keyboard.setAvailableRange (24, 60);
    keyboard.setLowestVisibleKey (40);
    keyboard.setSize (800, 80);

    EXPECT_FALSE (keyboard.areScrollButtonsShown());
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 24.0f);
    EXPECT_EQ (keyboard.getKeyStartPosition (24), 0);
}

TEST_F (KeyboardTest, CKeysAreNamedWithMiddleCInOctaveThree)
{
    EXPECT_EQ (keyboard.getWhiteNoteText (60), "C3");
    EXPECT_EQ (keyboard.getWhiteNoteText (72), "C4");
    // 62 is a D, and only the C keys carry a name.
    EXPECT_EQ (keyboard.getWhiteNoteText (62), "");

    keyboard.setOctaveForMiddleC (4);
    EXPECT_EQ (keyboard.getWhiteNoteText (60), "C4");

    // Names need a key width of at least 15 pixels: 14 gives no text, 15 brings it back.
    keyboard.setKeyWidth (14.0f);
    EXPECT_EQ (keyboard.getWhiteNoteText (60), "");
    keyboard.setKeyWidth (15.0f);
    EXPECT_EQ (keyboard.getWhiteNoteText (60), "C4");
}

TEST_F (KeyboardTest, NotesHeldInTheStateAreDrawnDownOnDisplayedChannels)
{
    layOutTwoOctaves();
    // x = 40 lies in the third white key (32 to 47) and y = 70 is below the black keys, which end
    // at 56. Each call renders a fresh image.
    const auto keyColour = [this] { return snapshot (keyboard).getPixelAt (40, 70); };  // E 52
    const auto up = keyColour();

    state.noteOn (2, 52, 1.0f);
    const auto down = keyColour();
    EXPECT_FALSE (coloursClose (down, up, 10));

    // The argument is a bit mask with bit 0 for channel 1. The note is held on channel 2, so mask
    // 1 hides it and 0xffff shows it again.
    keyboard.setMidiChannelsToDisplay (1);  // channel 1 only
    EXPECT_TRUE (coloursClose (keyColour(), up, 2));

    keyboard.setMidiChannelsToDisplay (0xffff);
    EXPECT_TRUE (coloursClose (keyColour(), down, 2));
    state.noteOff (2, 52, 0.0f);
}

//==============================================================================
TEST (KeyboardOnTheSynthesizer, APlayedNoteReachesTheProcessorAndItsMonitor)
{
    defaultStyle();
    ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);
    auto synth = std::make_unique<LumenaraSynthAP>();
    // Loading takes time, so nothing is prepared or played until it has finished; a failure ends
    // the test here.
    ASSERT_TRUE (waitUntilLoaded (*synth, 30000));
    synth->setRateAndBufferSizeDetails (44100.0, 256);
    synth->prepareToPlay (44100.0, 256);

    // Works on the processor's own keyboard state. Declared after synth, it is destroyed before
    // the state it refers to.
    VQ_MidiKeyboardComponent keyboard (synth->keyboardState, VQ_MidiKeyboardComponent::horizontalKeyboard);
    keyboard.addToDesktop (0);
    keyboard.setVisible (true);
    keyboard.setAvailableRange (48, 72);
    keyboard.setSize (800, 80);

    MidiMonitorView monitor;
    monitor.setSize (300, 24);

    // Middle C: the key at 12 white keys from C 48, pressed at its front.
    const auto x = keyboard.getKeyStartPosition (60) + 4;
    keyboard.updateNoteUnderMouse ({ x, 79 }, true, 0);

    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;
    // The MIDI buffer passed in is empty, so the note can only have come from the keyboard state,
    // which the processor reads during the block.
    synth->processBlock (block, midi);

    // Gives the same shared object that the processor writes its monitor messages to, so no link
    // to synth is needed to read them.
    juce::SharedResourcePointer<MySharedData> shared;
    const auto messages = shared->midiMonitor.getMessages();
    ASSERT_FALSE (messages.isEmpty());
    const auto newest = messages.getLast();
    EXPECT_TRUE (newest.isNoteOn());
    EXPECT_EQ (newest.getNoteNumber(), 60);
    EXPECT_EQ (newest.getChannel(), 1);

    // The one-line monitor shows that message.
    auto image = snapshot (monitor);
    EXPECT_GT (paintedPixels (image), 0);

    keyboard.updateNoteUnderMouse ({ x, 79 }, false, 0);
    // Emptied so that the second block again gets its note from the keyboard state alone.
    midi.clear();
    synth->processBlock (block, midi);
    EXPECT_TRUE (shared->midiMonitor.getMessages().getLast().isNoteOff());
}

} // namespace vQ_MidiKeyboardWindowTest
