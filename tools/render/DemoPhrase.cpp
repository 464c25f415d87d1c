/*
 * Composes a fixed 24-beat phrase and turns it into MIDI timed in seconds: 12 s at 120 bpm. The
 * notes are gathered part by part in beats, then sorted by start, because the channel allocation
 * needs every earlier note placed first. The tempo divides, so it must be above zero.
 */
#include "DemoPhrase.h"

#include <array>
#include <vector>

namespace lumenara::render
{

namespace
{
    struct Note
    {
        double startBeat, lengthBeats;
        int key, velocity;
    };

    std::vector<Note> composePhrase()
    {
        std::vector<Note> notes;

        // Bars of four beats: chord tones held for the bar, a bass note, and a melody on top.
        const std::array<std::vector<int>, 5> chords {{
            { 48, 55, 59, 62, 64 },      // Cmaj9
            { 45, 52, 55, 59, 60 },      // Am9
            { 41, 48, 52, 57, 59 },      // Fmaj7#11
            { 43, 50, 53, 57, 60 },      // G9sus
            { 48, 52, 55, 59, 62 },      // Cmaj9 again
        }};

        const std::array<int, 8> melody[5] = {
            { 76, 74, 72, 74, 76, 79, 76, 74 },
            { 72, 71, 69, 71, 72, 76, 74, 72 },
            { 69, 71, 72, 74, 76, 77, 76, 72 },
            { 74, 72, 71, 72, 74, 79, 77, 74 },
            { 76, 79, 81, 79, 76, 74, 72, 71 },
        };

        for (size_t bar = 0; bar < chords.size(); ++bar)
        {
            const auto start = 4.0 * (double) bar;

            for (auto key : chords[bar])
                notes.push_back ({ start, 3.9, key, 70 });

            // The bass is the chord's first entry an octave down (48 gives 36), so the order
            // within a chord matters.
            notes.push_back ({ start, 1.9, chords[bar].front() - 12, 90 });
            notes.push_back ({ start + 2.0, 1.9, chords[bar].front() - 12, 80 });

            // Eighth notes whose velocities cycle through 96, 92 and 88.
            for (size_t i = 0; i < melody[bar].size(); ++i)
                notes.push_back ({ start + 0.5 * (double) i, 0.45, melody[bar][i], 96 - 4 * (int) (i % 3) });
        }

        // The last bar: a wide fifteen-note chord across the keyboard.
        const std::array<int, 15> finalChord { 36, 43, 48, 52, 55, 59, 62, 64, 67, 71, 74, 76, 79, 83, 86 };
        // Beat 20 is where the five bars end. The last melody note stops at 19.95, so all fifteen
        // channels are free for this chord.
        for (auto key : finalChord)
            notes.push_back ({ 20.0, 4.0, key, 84 });

        return notes;
    }
}

juce::MidiMessageSequence createDemoPhrase (double bpm)
{
    const auto secondsPerBeat = 60.0 / bpm;

    auto notes = composePhrase();
    std::sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b) { return a.startBeat < b.startBeat; });

    // Give each sounding note a member channel of its own, as an MPE controller does.
    std::array<double, 17> channelFreeFrom {};
    // Indexed by channel number; a time before beat 0 marks a channel as free.
    channelFreeFrom.fill (-1.0);

    juce::MidiMessageSequence sequence;

    for (const auto& n : notes)
    {
        // The lowest free channel wins, and a note may start exactly where another ends. Channel 2
        // is the fallback if none is free.
        int channel = 2;
        for (int c = 2; c <= 16; ++c)
        {
            if (channelFreeFrom[(size_t) c] <= n.startBeat)
            {
                channel = c;
                break;
            }
        }

        const auto end = n.startBeat + n.lengthBeats;
        channelFreeFrom[(size_t) channel] = end;

        sequence.addEvent (juce::MidiMessage::noteOn (channel, n.key, (juce::uint8) n.velocity), n.startBeat * secondsPerBeat);
        // addEvent inserts by timestamp, so a note-off added here still lands after later notes
        // that start before it.
        sequence.addEvent (juce::MidiMessage::noteOff (channel, n.key), end * secondsPerBeat);
    }

    sequence.updateMatchedPairs();
    return sequence;
}

} // namespace lumenara::render
