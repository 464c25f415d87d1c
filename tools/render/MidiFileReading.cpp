#include "MidiFileReading.h"

#include <algorithm>
#include <array>

namespace lumenara::render
{

std::vector<juce::MidiMessageSequence> MidiFileReading::takeTracks (const juce::MidiFile& file)
{
    std::vector<juce::MidiMessageSequence> tracks ((size_t) file.getNumTracks());

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        // Copied before any note-on is paired: copying a paired sequence looks up every pair.
        tracks[(size_t) t] = *file.getTrack (t);
        matchNoteOffs (tracks[(size_t) t]);
    }

    return tracks;
}

void MidiFileReading::convertTicksToSeconds (std::vector<juce::MidiMessageSequence>& tracks, short timeFormat)
{
    jassert (timeFormat > 0);

    // The tempo map as JUCE gathers it: every tempo event, then every time signature, each
    // placed after the events of an equal or earlier tick.
    struct MapEvent
    {
        double tick;
        const juce::MidiMessage* tempo;   // null for a time signature
    };

    std::vector<MapEvent> map;
    for (const auto wantTempo : { true, false })
        for (const auto& track : tracks)
            for (const auto* e : track)
                if (wantTempo ? e->message.isTempoMetaEvent() : e->message.isTimeSignatureMetaEvent())
                    map.push_back ({ e->message.getTimeStamp(), wantTempo ? &e->message : nullptr });

    std::stable_sort (map.begin(), map.end(), [] (const MapEvent& a, const MapEvent& b) { return a.tick < b.tick; });

    // JUCE walks the map from its start for every event, adding up the seconds at each tick
    // the map holds and taking the last tempo given there. The sums at those ticks are kept
    // here, added in the same order, so that an event's time is the one JUCE gives it.
    struct Step
    {
        double tick, seconds, secondsPerTick;
    };

    const auto tickLength = 1.0 / (timeFormat & 0x7fff);
    std::vector<Step> steps;
    double seconds = 0.0, lastTick = 0.0, secondsPerTick = 0.5 * tickLength;

    for (size_t i = 0; i < map.size();)
    {
        const auto tick = map[i].tick;
        seconds += (tick - lastTick) * secondsPerTick;
        lastTick = tick;

        for (; i < map.size() && map[i].tick == tick; ++i)
            if (map[i].tempo != nullptr)
                secondsPerTick = tickLength * map[i].tempo->getTempoSecondsPerQuarterNote();

        steps.push_back ({ tick, seconds, secondsPerTick });
    }

    const Step start { 0.0, 0.0, 0.5 * tickLength };

    for (auto& track : tracks)
    {
        for (auto* e : track)
        {
            const auto tick = e->message.getTimeStamp();

            // The last tick of the map before this one (JUCE stops at the first at or after it).
            const auto after = std::lower_bound (steps.begin(), steps.end(), tick, [] (const Step& s, double t) { return s.tick < t; });
            const auto& step = after == steps.begin() ? start : *(after - 1);
            e->message.setTimeStamp (step.seconds + (tick - step.tick) * step.secondsPerTick);
        }
    }
}

juce::MidiMessageSequence MidiFileReading::merge (const std::vector<juce::MidiMessageSequence>& tracks)
{
    // Sorting once, stably, gives what sorting after each track gave: events at one time in
    // the order of their tracks, and within a track in its own order.
    std::vector<const juce::MidiMessage*> all;
    for (const auto& track : tracks)
        for (const auto* e : track)
            all.push_back (&e->message);

    std::stable_sort (all.begin(), all.end(), [] (const juce::MidiMessage* a, const juce::MidiMessage* b)
    {
        return a->getTimeStamp() < b->getTimeStamp();
    });

    juce::MidiMessageSequence merged;
    for (const auto* m : all)
        merged.addEvent (*m);   // at the end: nothing before it is later

    return merged;
}

void MidiFileReading::matchNoteOffs (juce::MidiMessageSequence& sequence)
{
    const auto numEvents = sequence.getNumEvents();

    for (int i = 1; i < numEvents; ++i)
    {
        if (sequence.getEventTime (i) < sequence.getEventTime (i - 1))
        {
            sequence.updateMatchedPairs();
            return;
        }
    }

    // One pass, keeping the note-on of each channel and note that waits for its note-off, and
    // where it stands in the sequence. Messages of other kinds that happen to carry the note's
    // number pass, as JUCE lets them. A data byte past 127 is a note number of its own here,
    // as it is to JUCE.
    struct Waiting
    {
        juce::MidiMessageSequence::MidiEventHolder* noteOn = nullptr;
        int position = 0;
    };

    juce::MidiMessageSequence paired;
    std::array<Waiting, 16 * 256> waiting {};
    const auto waitingFor = [&waiting] (int channel, int note) -> Waiting&
    {
        return waiting[(size_t) ((channel - 1) & 15) * 256 + (size_t) (note & 0xff)];
    };

    int position = 0;
    for (const auto* e : sequence)
    {
        const auto& m = e->message;
        const auto isOn = m.isNoteOn(), isOff = m.isNoteOff();
        ++position;

        if (! (isOn || isOff))
        {
            paired.addEvent (m);
            continue;
        }

        auto& open = waitingFor (m.getChannel(), m.getNoteNumber());

        if (isOff)
        {
            auto* off = paired.addEvent (m);
            if (open.noteOn != nullptr)
                std::exchange (open.noteOn, nullptr)->noteOffObject = off;
            continue;
        }

        // A note-on while one of the same note waits ends that one just before it.
        if (open.noteOn != nullptr)
        {
            auto* off = paired.addEvent (juce::MidiMessage::noteOff (m.getChannel(), m.getNoteNumber()).withTimeStamp (m.getTimeStamp()));
            std::exchange (open.noteOn, nullptr)->noteOffObject = off;

            // That note-off carries the number within 0 to 127 (188 becomes 60). JUCE pairs
            // it, too, with a note-on of that number which waits and came after the one it
            // ends: that note-on looked for its note-off once the inserted one was there.
            if (auto& alsoEnded = waitingFor (m.getChannel(), off->message.getNoteNumber());
                alsoEnded.noteOn != nullptr && alsoEnded.position > open.position)
                std::exchange (alsoEnded.noteOn, nullptr)->noteOffObject = off;
        }

        open = { paired.addEvent (m), position };
        open.noteOn->noteOffObject = nullptr;
    }

    sequence.swapWith (paired);
}

} // namespace lumenara::render
