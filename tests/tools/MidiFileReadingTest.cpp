#include "OfflineRenderer.h"
#include "RenderInProcess.h"

#include "support/HostileShapes.h"
#include "support/MidiAsJuceReads.h"
#include "support/TestFolders.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace midiFileReadingTest
{
namespace
{
    using lumenara::render::OfflineRenderer;
    namespace shapes = lumenara::test::shapes;

    juce::MidiMessageSequence readAsJuceDoes (const juce::File& f)
    {
        bool read = false;
        auto all = lumenara::test::readMidiAsJuceDoes (f, read);
        EXPECT_TRUE (read);
        return all;
    }

    juce::MidiMessageSequence readAsRendererDoes (const juce::File& f)
    {
        juce::MidiMessageSequence read;
        const auto r = OfflineRenderer::readMidiFile (f, read);
        EXPECT_TRUE (r.wasOk()) << r.getErrorMessage();
        return read;
    }

    /** The same events, bytes, times to the last bit, and note-offs paired alike. */
    void expectSame (const juce::MidiMessageSequence& expected, const juce::MidiMessageSequence& actual, const juce::String& what)
    {
        ASSERT_EQ (actual.getNumEvents(), expected.getNumEvents()) << what;

        for (int i = 0; i < expected.getNumEvents(); ++i)
        {
            const auto& e = expected.getEventPointer (i)->message;
            const auto& a = actual.getEventPointer (i)->message;
            const auto et = e.getTimeStamp(), at = a.getTimeStamp();

            ASSERT_EQ (a.getRawDataSize(), e.getRawDataSize()) << what << ", event " << i;
            ASSERT_EQ (std::memcmp (a.getRawData(), e.getRawData(), (size_t) e.getRawDataSize()), 0) << what << ", event " << i;
            ASSERT_EQ (std::memcmp (&at, &et, sizeof (double)), 0) << what << ", event " << i << ": " << at << " s, not " << et;
            ASSERT_EQ (actual.getIndexOfMatchingKeyUp (i), expected.getIndexOfMatchingKeyUp (i)) << what << ", event " << i;
        }
    }

    /** Tracks of everything a file holds, at ticks that repeat: notes retriggered before their
        note-off, note-offs as note-ons of velocity 0, controllers and bends whose first byte
        equals a note number, tempo changes and time signatures in any track, system exclusive
        and text. */
    juce::MidiFile randomFile (juce::Random& random)
    {
        std::vector<juce::MidiMessageSequence> tracks ((size_t) (1 + random.nextInt (6)));

        for (auto& track : tracks)
        {
            double tick = 0.0;
            for (int i = 0, n = 50 + random.nextInt (300); i < n; ++i)
            {
                if (random.nextInt (3) == 0)
                    tick += random.nextInt (4) == 0 ? 1 + random.nextInt (2000) : 1 + random.nextInt (5);

                const auto channel = 1 + random.nextInt (3);
                const auto note = 58 + random.nextInt (6);
                juce::MidiMessage m;

                switch (random.nextInt (10))
                {
                    case 0: case 1: case 2: m = juce::MidiMessage::noteOn (channel, note, (juce::uint8) (1 + random.nextInt (127))); break;
                    case 3:         m = juce::MidiMessage::noteOff (channel, note); break;
                    case 4:         m = juce::MidiMessage::noteOn (channel, note, (juce::uint8) 0); break;
                    case 5:         m = juce::MidiMessage::controllerEvent (channel, note, random.nextInt (128)); break;
                    case 6:         m = juce::MidiMessage::pitchWheel (channel, note + 128 * random.nextInt (128)); break;
                    case 7:         m = juce::MidiMessage::tempoMetaEvent (100000 + random.nextInt (900000)); break;
                    case 8:         m = juce::MidiMessage::timeSignatureMetaEvent (1 + random.nextInt (7), 4); break;
                    default:
                    {
                        const juce::uint8 data[] { 0x7e, (juce::uint8) note, 0x09, 0x01 };
                        m = random.nextBool() ? juce::MidiMessage::createSysExMessage (data, 4) : juce::MidiMessage::textMetaEvent (1, "x");
                    }
                }

                track.addEvent (m, tick);
            }
        }

        return shapes::midiFile (tracks);
    }

    /** A one-track file of note-ons and note-offs given byte for byte, each with its status
        byte (a data byte past 127 is then read as part of its event, as in a damaged file):
        status, note and velocity, after a delta of ticks. */
    juce::File writeNoteBytes (const juce::File& f, const std::vector<std::array<int, 4>>& events)
    {
        juce::MemoryOutputStream track;
        for (const auto& [delta, status, note, velocity] : events)
        {
            jassert (delta < 128);
            for (auto byte : { delta, status, note, velocity })
                track.writeByte ((char) byte);
        }
        for (auto byte : { 0x00, 0xff, 0x2f, 0x00 })
            track.writeByte ((char) byte);

        juce::MemoryOutputStream file;
        file.write ("MThd", 4);
        file.writeIntBigEndian (6);
        file.writeShortBigEndian (0);
        file.writeShortBigEndian (1);
        file.writeShortBigEndian (96);
        file.write ("MTrk", 4);
        file.writeIntBigEndian ((int) track.getDataSize());
        file << track.getMemoryBlock();

        EXPECT_TRUE (f.replaceWithData (file.getData(), file.getDataSize()));
        return f;
    }

    /** Every event as the processor receives it, at its frame in the render. */
    struct MidiRecorder final : lumenara::test::TestProcessor
    {
        void processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer& midi) override
        {
            b.clear();
            for (const auto e : midi)
                events.push_back ({ blockStart + e.samplePosition, e.getMessage() });
            blockStart += b.getNumSamples();
        }

        struct Event
        {
            juce::int64 frame;
            juce::MidiMessage message;
        };

        std::vector<Event> events;
        juce::int64 blockStart = 0;
    };
}

TEST (MidiFileReading, ReadsEveryFileAsJucesOwnReadingDid)
{
    // Renders of a file must not change: its events, their times to the last bit, and the
    // note-offs inserted before retriggered notes are those JUCE's reading gave.
    const auto dir = lumenara::test::makeTempFolder ("midi-reading");
    juce::Random random (73);

    for (int round = 0; round < 40; ++round)
    {
        const auto file = shapes::writeMidi (dir.getChildFile ("random.mid"), randomFile (random));
        expectSame (readAsJuceDoes (file), readAsRendererDoes (file), "random file " + juce::String (round));
    }
}

TEST (MidiFileReading, NoteNumbersPastTheDataRangeReadAsJucesOwnReadingDid)
{
    // A data byte past 127 is a note number of its own to JUCE (188), but the note-off it
    // inserts before such a note's retrigger carries the number within 0 to 127 (60), and ends
    // a note of that number too when that one waits and came after the note it ends.
    const auto dir = lumenara::test::makeTempFolder ("midi-note-numbers");

    // The file the difference was found with: 90 bc 64, 90 3c 64, 90 bc 64, 90 3c 64, then an off.
    const auto found = writeNoteBytes (dir.getChildFile ("found.mid"), { { 0, 0x90, 0xbc, 0x64 }, { 0, 0x90, 0x3c, 0x64 },
                                                                         { 0, 0x90, 0xbc, 0x64 }, { 0, 0x90, 0x3c, 0x64 },
                                                                         { 0x60, 0x80, 0x3c, 0x00 } });
    expectSame (readAsJuceDoes (found), readAsRendererDoes (found), "found.mid");

    // Note-ons, note-offs and note-ons of velocity 0 over note numbers in and past the data
    // range, on two channels, many at one tick.
    const int numbers[] { 0, 60, 127, 128, 188, 255 };
    juce::Random random (79);

    for (int round = 0; round < 40; ++round)
    {
        std::vector<std::array<int, 4>> events;
        for (int i = 0; i < 60; ++i)
        {
            const auto channel = random.nextInt (2);
            const auto kind = random.nextInt (4);
            events.push_back ({ random.nextInt (4) == 0 ? 1 + random.nextInt (10) : 0, (kind == 0 ? 0x80 : 0x90) | channel,
                                numbers[random.nextInt ((int) std::size (numbers))], kind == 1 ? 0 : 1 + random.nextInt (127) });
        }

        const auto file = writeNoteBytes (dir.getChildFile ("notes.mid"), events);
        expectSame (readAsJuceDoes (file), readAsRendererDoes (file), "round " + juce::String (round));
    }
}

TEST (MidiFileReading, HostileShapesReadAndPlayEveryEventInOrder)
{
    // Each shape, small enough for JUCE's own reading to be the reference, reads as that did;
    // at the size of a hostile file (where that reading took minutes) it reads whole, and every
    // event that is not a meta event reaches the processor at its frame, in the file's order.
    // How long each takes is lumenara-bench's renderHostileMidi and tools/sanitize's matter.
    const auto dir = lumenara::test::makeTempFolder ("midi-shapes");

    for (const auto& shape : shapes::midiShapes())
    {
        const auto small = shapes::writeMidi (dir.getChildFile (juce::String (shape.name) + "-small.mid"), shape.make (600));
        expectSame (readAsJuceDoes (small), readAsRendererDoes (small), shape.name);

        const auto hostile = shapes::writeMidi (dir.getChildFile (juce::String (shape.name) + ".mid"), shape.make (shape.hostileCount));
        const auto read = readAsRendererDoes (hostile);
        ASSERT_GE (read.getNumEvents(), shape.hostileCount) << shape.name;

        lumenara::render::RenderOptions o;
        o.midiFile = hostile;
        o.useDemoPhrase = false;
        o.tailSeconds = 0.1;   // past the last event
        o.output = dir.getChildFile (juce::String (shape.name) + ".wav");

        MidiRecorder recorder;
        OfflineRenderer renderer (recorder, o);
        const auto r = renderinprocess::renderOnAudioThread (renderer);
        ASSERT_TRUE (r.wasOk()) << shape.name << ": " << r.getErrorMessage();

        size_t next = 0;
        for (int i = 0; i < read.getNumEvents(); ++i)
        {
            const auto& m = read.getEventPointer (i)->message;
            if (m.isMetaEvent())
                continue;

            ASSERT_LT (next, recorder.events.size()) << shape.name;
            const auto& played = recorder.events[next++];
            ASSERT_EQ (played.frame, std::llround (m.getTimeStamp() * o.sampleRate)) << shape.name << ", event " << i;
            ASSERT_TRUE (played.message.getRawDataSize() == m.getRawDataSize()
                         && std::memcmp (played.message.getRawData(), m.getRawData(), (size_t) m.getRawDataSize()) == 0)
                << shape.name << ", event " << i;
        }
        EXPECT_EQ (next, recorder.events.size()) << shape.name;
    }

    // What each shape holds, as JUCE pairs it: a note-off before every retriggered note.
    const auto count = [&] (const char* name) { return readAsRendererDoes (dir.getChildFile (juce::String (name) + ".mid")).getNumEvents(); };
    // (Each track ends in its end-of-track event.)
    EXPECT_EQ (count ("note-ons-at-one-instant"), 100000 + (100000 - 128) + 2);
    EXPECT_EQ (count ("bends-at-one-instant"), 200000 + 3);
    EXPECT_EQ (count ("many-tracks"), 3 * 32767 + (32767 - 48));
}

} // namespace midiFileReadingTest
