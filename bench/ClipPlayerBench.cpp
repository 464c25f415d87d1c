// The clip player's cost: CPU time per second of stereo audio for 1 and 16 players playing
// loops at once under tempo sync, each changing its speed every block (the rate glides and the
// resampler's filters follow) while the host's tempo drifts, at 48 kHz in blocks of 512 and of
// 64 samples. Target: 16 players at 512 samples under 5 % of one core (50 ms per second).
// Memory: the bytes a player holds per minute of loaded clip.

#include "clipplayer/SamplePlayer.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace juce
{
    // JUCE's own dispatcher of one message, used by its message loops.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace clipPlayerBench
{
namespace
{
    constexpr double rate = 48000.0;

    void pump (int ms)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        do
        {
            while (juce::dispatchNextMessageOnSystemQueue (true)) {}
            juce::Thread::sleep (1);
        }
        while (juce::Time::getMillisecondCounter() < end);
    }

    void waitFor (SamplePlayer& p)
    {
        for (int i = 0; i < 500 && p.isLoading(); ++i)
            pump (5);
        pump (10);
    }

    /** A host whose tempo drifts between 118 and 122 bpm, moved on after every block. */
    struct DriftingPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setTimeSignature (TimeSignature { 4, 4 });
            info.setPpqPosition (ppq);
            info.setIsPlaying (true);
            return info;
        }

        void advance (int n)
        {
            ppq += n / rate * bpm / 60.0;
            bpm = 120.0 + 2.0 * std::sin (ppq * 0.05);
        }

        double bpm = 120.0, ppq = 0.0;
    };

    /** A four-second loop of a few harmonics. */
    juce::AudioBuffer<float> loopAudio()
    {
        juce::AudioBuffer<float> audio (2, 192000);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            float v = 0.0f;
            for (int h = 1; h <= 4; ++h)
                v += 0.2f / (float) h * (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * h * i / rate);
            audio.setSample (0, i, v);
            audio.setSample (1, i, v);
        }
        return audio;
    }

    juce::int64 heapBytes()
    {
        return (juce::int64) ::mallinfo2().uordblks;
    }
} // namespace

void clipPlayersAtChangingSpeeds (benchmark::State& state)
{
    const auto players = (int) state.range (0);
    const auto blockSize = (int) state.range (1);

    DriftingPlayHead head;
    const auto audio = loopAudio();
    std::vector<std::unique_ptr<SamplePlayer>> list;

    for (int i = 0; i < players; ++i)
    {
        auto p = std::make_unique<SamplePlayer>();
        p->loadRequested = true;
        if (i == 0)
            p->setAsMasterProcessor (true);   // the first one drives the shared transport

        p->setPlayHead (&head);
        p->setRateAndBufferSizeDetails (rate, blockSize);
        p->prepareToPlay (rate, blockSize);
        waitFor (*p);

        p->setPlayMode (SamplePlayer::Loop);
        p->loadAudio (audio);
        waitFor (*p);
        p->setParam (SamplePlayer::measureLengthBaseParam, 2.0f);

        auto* launch = p->getControlParameter (SamplePlayer::launchParam);
        launch->updateValue (1.0f, true, 0.0);
        launch->updateValue (0.0f, true, 0.0);
        list.push_back (std::move (p));
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int block = 0;

    for (auto _ : state)
    {
        for (size_t i = 0; i < list.size(); ++i)
        {
            // Every player is asked for another speed every block.
            const auto speed = 1.0f + 0.2f * (float) std::sin (0.01 * block + (double) i);
            list[i]->getControlParameter (SamplePlayer::freqParam)->updateValue (list[i]->getControlParameter (SamplePlayer::freqParam)->to0to1 (speed),
                                                                                false, 0.0);
            buffer.clear();
            list[i]->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        head.advance (blockSize);
        ++block;
    }

    state.counters["cpu_per_audio_s"] = benchmark::Counter ((double) state.iterations() * blockSize / rate,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

    bool allPlaying = true;
    for (auto& p : list)
        allPlaying = allPlaying && p->isPlaying();
    if (! allPlaying)
        state.SkipWithError ("a player did not play");

    list.clear();
    pump (10);
}

BENCHMARK (clipPlayersAtChangingSpeeds)
    ->ArgNames ({ "players", "block" })
    ->Args ({ 1, 512 })->Args ({ 16, 512 })->Args ({ 1, 64 })->Args ({ 16, 64 })
    ->Unit (benchmark::kMillisecond)->MinTime (1.0);

void clipMemoryPerMinute (benchmark::State& state)
{
    juce::int64 held = 0;

    for (auto _ : state)
    {
        SamplePlayer player;
        player.setRateAndBufferSizeDetails (rate, 512);
        player.prepareToPlay (rate, 512);
        waitFor (player);

        const auto before = heapBytes();
        {
            juce::AudioBuffer<float> minute (2, (int) (60.0 * rate));
            minute.clear();
            for (int i = 0; i < minute.getNumSamples(); i += 100)
                minute.setSample (0, i, 0.5f);
            player.loadAudio (minute);
        }
        waitFor (player);
        held = heapBytes() - before;
        benchmark::DoNotOptimize (player.getClip().getLength());
    }

    state.counters["bytes_per_minute"] = (double) held;
    state.counters["bytes_per_sample_frame"] = (double) held / (60.0 * rate);
}

BENCHMARK (clipMemoryPerMinute)->Iterations (2)->Unit (benchmark::kMillisecond);

} // namespace clipPlayerBench
