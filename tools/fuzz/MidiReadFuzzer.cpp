// A MIDI file from outside through the renderer's reading of it (OfflineRenderer::readMidiFile:
// JUCE's MidiFile, then MidiFileReading's tracks, seconds, merge and note-off pairing): it is
// read or refused, and a file read holds the events JUCE's own reading gives it, times to the
// last bit and note-offs paired alike, which MidiFileReading promises. JUCE's reading takes
// time with the square of the events, and with the events times the tracks, so the comparison
// is made on small files of a few thousand events.

#include "FuzzSupport.h"

#include "OfflineRenderer.h"
#include "support/MidiAsJuceReads.h"

#include <cstring>

namespace
{
    constexpr int mostEventsCompared = 4000;
    constexpr size_t mostBytesCompared = 16384;

    bool same (const juce::MidiMessageSequence& expected, const juce::MidiMessageSequence& actual)
    {
        if (actual.getNumEvents() != expected.getNumEvents())
            return false;

        for (int i = 0; i < expected.getNumEvents(); ++i)
        {
            const auto& e = expected.getEventPointer (i)->message;
            const auto& a = actual.getEventPointer (i)->message;
            const auto et = e.getTimeStamp(), at = a.getTimeStamp();

            if (a.getRawDataSize() != e.getRawDataSize()
                 || std::memcmp (a.getRawData(), e.getRawData(), (size_t) e.getRawDataSize()) != 0
                 || std::memcmp (&at, &et, sizeof (double)) != 0
                 || actual.getIndexOfMatchingKeyUp (i) != expected.getIndexOfMatchingKeyUp (i))
                return false;
        }

        return true;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto& folder = FuzzSupport::scratchFolder ("midi");
    folder.createDirectory();

    const auto file = folder.getChildFile ("input.mid");
    file.replaceWithData (data, size);

    juce::MidiMessageSequence read;
    if (lumenara::render::OfflineRenderer::readMidiFile (file, read).failed())
        return 0;

    if (read.getNumEvents() > mostEventsCompared || size > mostBytesCompared)
        return 0;

    bool juceRead = false;
    if (! same (lumenara::test::readMidiAsJuceDoes (file, juceRead), read) || ! juceRead)
        FuzzSupport::fail ("the file's events are not those JUCE's own reading gives");

    return 0;
}
