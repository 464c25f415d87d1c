/*
 * Feeds MIDI blocks to a learner that records its matches, and checks how triggers are learned,
 * matched, stored and listed in the menu. A test that checks the stored map sets the name first
 * and calls loadMap second, because the entries live under a child of the settings tree called
 * after the learner's id. Learning takes place inside processMidi on the calling thread, and its
 * tree entry appears once messages are pumped. A direct mapMidiCommand on the message thread shows
 * in the tree at once.
 */
#include "framework/MidiLearner.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace midiLearnerTest
{
using juce::MidiMessage;

namespace
{
    // Matches are appended in the order they are reported and without a lock, so a test that
    // processes on another thread must join it before reading them.
    struct RecordingLearner : MidiLearner
    {
        std::vector<std::pair<float, double>> matches;
        void onMidiMatched (float v, double t) override { matches.emplace_back (v, t); }
    };

    juce::MidiBuffer block (std::initializer_list<std::pair<MidiMessage, int>> events)
    {
        juce::MidiBuffer b;
        for (auto& [m, pos] : events)
            b.addEvent (m, pos);
        return b;
    }

    // The buffer is taken by value, so a call cannot alter the caller's events, and whatever is
    // written to the output buffer is dropped. The result tells whether the block held a match.
    bool process (MidiLearner& l, juce::MidiBuffer b, float current = -1.0f)
    {
        juce::MidiBuffer out;
        return l.processMidi (b, out, {}, current);
    }
}

TEST (MidiLearner, AnIdentifierKeepsOnlyAsciiLettersDigitsAndUnderscores)
{
    // Ids key saved maps and scenes: whatever the name, the id is the one stored before.
    const std::pair<juce::String, juce::String> cases[] {
        { "Volume", "Volume" },
        { "Filter_LFO_2", "Filter_LFO_2" },
        { "Filter LFO Freq", "FilterLFOFreq" },
        { "FX1 Macro 3", "FX1Macro3" },
        { "p.q-r/s(t)%", "pqrst" },
        { juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xb6\xc3\x9f" "e \xe2\x86\x92" " Hall")), "GreHall" },
        { " .,", "" },
        { "", "" },
    };

    // Characters outside the set are dropped, not replaced by a near letter: the umlaut, the sharp
    // s and the arrow all vanish. A name with nothing left gives an empty id.
    for (const auto& [name, id] : cases)
        EXPECT_EQ (MidiLearner::makeIdentifierText (name), id) << name;
}

TEST (MidiLearner, LearnsOnTheAudioThreadWithoutWaitingForTheMessageThread)
{
    juce::ValueTree settings ("settings");
    RecordingLearner l;
    l.setName ("Filter Freq");
    // The name has to be set by now, since the id derived from it picks the child that holds the
    // map.
    l.loadMap (settings);
    EXPECT_EQ (l.getId().toString(), "FilterFreq");

    l.mapNextMidi();
    EXPECT_TRUE (l.isMidiLearnEnabled());

    // The block runs on another thread while the message thread is busy (not pumping).
    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        process (l, block ({ { MidiMessage::noteOn (2, 60, (juce::uint8) 100), 5 }, { MidiMessage::noteOff (2, 60), 20 } }));
        done = true;
    });
    // The message thread blocks here without dispatching anything, so a learner that waited for it
    // would hang the test. The join also makes the plain vector of matches readable from this
    // thread.
    audio.join();
    EXPECT_TRUE (done);

    EXPECT_FALSE (l.isMidiLearnEnabled());
    EXPECT_TRUE (l.isMappedToMidi());
    // The note-on at 5 is used up as the trigger and reports nothing itself. Only the note-off at
    // 20 is reported, with value 0 and its position in the block as the time.
    ASSERT_EQ (l.matches.size(), 1u);               // the note-off after the learned note-on matches
    EXPECT_EQ (l.matches[0].first, 0.0f);
    EXPECT_EQ (l.matches[0].second, 20.0);

    // The map tree is written on the message thread.
    auto map = settings.getChildWithName ("FilterFreq").getChildWithName ("midiMap");
    // Nothing has been pumped since the block ran, so the learner is mapped already while its tree
    // is still empty.
    EXPECT_EQ (map.getNumChildren(), 0);
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return map.getNumChildren() == 1; }));
    auto e = map.getChild (0);
    EXPECT_EQ (e.getType().toString(), "mapEntry");
    EXPECT_EQ (e["type"].toString(), "NoteOn");
    EXPECT_EQ ((int) e["channel"], 2);
    EXPECT_EQ ((int) e["number"], 60);
    EXPECT_FALSE (e.hasProperty ("controllerNumber"));
}

TEST (MidiLearner, ControllersMatchAnyValueOnTheirChannelAndFineHalvesRefine)
{
    juce::ValueTree settings ("settings");
    RecordingLearner l;
    l.setName ("Cutoff");
    l.loadMap (settings);

    l.mapMidiCommand (MidiMessageParsed (MidiMessage::controllerEvent (1, 7, 0), juce::String()));
    l.mapMidiCommand (MidiMessageParsed (MidiMessage::controllerEvent (1, 39, 0), juce::String()));
    // Controller 39 is 7 + 32, the MIDI number for the low half of controller 7. It is mapped as
    // an ordinary trigger first and then flagged.
    l.setAsFineMessage (MidiMessage::controllerEvent (1, 39, 0), true);

    auto map = settings.getChildWithName ("Cutoff").getChildWithName ("midiMap");
    ASSERT_EQ (map.getNumChildren(), 2);
    EXPECT_EQ ((int) map.getChild (0)["controllerNumber"], 39);   // newest first
    EXPECT_TRUE ((bool) map.getChild (0)["fine"]);

    // The right controller on the wrong channel gives false and adds no match, which is why the
    // count below is 2.
    EXPECT_FALSE (process (l, block ({ { MidiMessage::controllerEvent (2, 7, 64), 0 } })));
    EXPECT_TRUE (process (l, block ({ { MidiMessage::controllerEvent (1, 7, 64), 0 }, { MidiMessage::controllerEvent (1, 39, 127), 1 } })));

    ASSERT_EQ (l.matches.size(), 2u);
    EXPECT_FLOAT_EQ (l.matches[0].first, 64.0f / 127.0f);
    // The fine half adds to the coarse value last received: 64/127 is about 0.5039, and a full
    // 127/16129 adds 1/127, giving about 0.5118. The whole fine travel thus spans one coarse step.
    EXPECT_NEAR (l.matches[1].first, 64.0f / 127.0f + 127.0f / 16129.0f, 1e-6);

    // Program changes and the wheel are not matched in the block pass.
    l.mapMidiCommand (MidiMessageParsed (MidiMessage::programChange (1, 5), juce::String()));
    EXPECT_FALSE (process (l, block ({ { MidiMessage::programChange (1, 5), 0 } })));
    EXPECT_TRUE (l.processMidiMessage (MidiMessage::programChange (1, 5), {}));
    // The single-message call does match a program change, and hands over the raw program number
    // instead of a 0..1 value.
    EXPECT_EQ (l.matches.back().first, 5.0f);
}

TEST (MidiLearner, MapRoundTripStopsAtADuplicateAndClearKeepsDevices)
{
    juce::ValueTree settings ("settings");
    {
        // The first learner is gone before the second loads, so the tree is all that carries the
        // map across.
        RecordingLearner a;
        a.setName ("Mix");
        a.loadMap (settings);
        a.mapMidiCommand (MidiMessageParsed (MidiMessage::controllerEvent (3, 20, 5), juce::String ("Pad")));
        a.mapMidiCommand (MidiMessageParsed (MidiMessage::noteOn (10, 36, 1.0f), juce::String ("Pad")));
    }

    RecordingLearner b;
    b.setName ("Mix");
    b.loadMap (settings);
    auto entries = b.getMapEntries();
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_TRUE (entries[0].message.isNoteOnOrOff());   // rebuilt without its velocity
    EXPECT_EQ (entries[1].message.getControllerNumber(), 20);
    EXPECT_EQ (entries[1].device, "Pad");

    b.loadMap (settings);   // the first child equals a held trigger: nothing more is added
    EXPECT_EQ (b.getMapEntries().size(), 2u);

    // Learning is armed here to show that clearing the map also cancels a pending learn.
    b.mapNextMidi();
    b.clearMap();
    EXPECT_FALSE (b.isMidiLearnEnabled());
    EXPECT_FALSE (b.isMappedToMidi());
    EXPECT_EQ (settings.getChildWithName ("Mix").getChildWithName ("midiMap").getNumChildren(), 0);
    // Both triggers came from the same device, yet it is listed once, and it outlives the entries.
    EXPECT_EQ (b.getMapDevices(), juce::StringArray ("Pad"));
}

TEST (MidiLearner, MenuListsTriggersNewestFirst)
{
    RecordingLearner l;
    l.setName ("A");
    l.mapMidiCommand (MidiMessageParsed (MidiMessage::controllerEvent (1, 1, 0), juce::String()));
    l.mapMidiCommand (MidiMessageParsed (MidiMessage::controllerEvent (1, 2, 0), juce::String()));

    juce::Array<int> ids;
    const auto menu = l.getMidiLearnMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSectionHeader)
            ids.add (it.getItem().itemID);
    // The fixed commands come first, 221 to start learning and 222 to empty the map, as the calls
    // below show. Trigger items follow with descending ids.
    EXPECT_EQ (ids, juce::Array<int> ({ 221, 222, 4, 3 }));

    l.midiMenuCallback (4);
    EXPECT_FALSE (l.isMidiLearnEnabled());
    l.midiMenuCallback (221);
    EXPECT_TRUE (l.isMidiLearnEnabled());
    EXPECT_EQ (l.getGlowEffect().getColour(), juce::Colour (0xffffa500));
    l.midiMenuCallback (222);
    EXPECT_FALSE (l.isMappedToMidi());
}

} // namespace midiLearnerTest
