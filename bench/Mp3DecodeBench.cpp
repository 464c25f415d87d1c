// MP3 through the opener as a clip or an SFZ sample reads it: a three-minute stereo file at
// 320 kbit/s and 44.1 kHz, made by lame when the benchmarks first need it. Opening counts the
// file's frames (libmpg123's scan, which reads every frame's header); decoding reads the whole
// file in the clip's blocks of 32768 frames, on one thread. "x_real_time" is seconds of audio
// decoded per second: the target is at least 100.

#include "framework/AudioFileOpener.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace mp3DecodeBench
{
namespace
{
    constexpr double seconds = 180.0, rate = 44100.0;
    constexpr int blockFrames = 32768;

    /** Three notes a second of a few partials each, over some noise, so that every frame
        spends the whole bit rate; encoded once for the process and removed when it ends. */
    const juce::File& threeMinutesAt320k()
    {
        static const juce::TemporaryFile mp3 (".mp3");
        static const bool made = []
        {
            const juce::TemporaryFile wav (".wav");
            {
                juce::AudioBuffer<float> audio (2, (int) (seconds * rate));
                juce::Random random (320);
                for (int i = 0; i < audio.getNumSamples(); ++i)
                {
                    const auto note = 110.0 * std::pow (2.0, (double) ((i / 14700) % 24) / 12.0);
                    const auto t = i / rate;
                    for (int c = 0; c < 2; ++c)
                        audio.setSample (c, i, (float) (0.2 * std::sin (juce::MathConstants<double>::twoPi * note * (c + 1) * t)
                                                        + 0.1 * std::sin (juce::MathConstants<double>::twoPi * note * 3.01 * t)
                                                        + 0.05 * (random.nextDouble() - 0.5)));
                }

                juce::WavAudioFormat format;
                std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (wav.getFile()),
                                                                                        rate, 2, 16, {}, 0));
                writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
            }

            juce::ChildProcess lame;
            return lame.start ({ "lame", "--quiet", "-b", "320", wav.getFile().getFullPathName(), mp3.getFile().getFullPathName() })
                && lame.waitForProcessToFinish (120000) && lame.getExitCode() == 0;
        }();

        if (! made)
            std::abort();   // lame is missing (tools/install-deps.sh installs it)

        return mp3.getFile();
    }

    void BM_Mp3OpenThreeMinutesAt320k (benchmark::State& state)
    {
        const auto& file = threeMinutesAt320k();

        for (auto _ : state)
        {
            AudioFileOpener::Opened opened;
            if (AudioFileOpener::open (file, opened).failed())
                state.SkipWithError ("the file is not opened");
            benchmark::DoNotOptimize (opened.frames);
        }
    }

    void BM_Mp3DecodeThreeMinutesAt320k (benchmark::State& state)
    {
        const auto& file = threeMinutesAt320k();
        juce::AudioBuffer<float> block (2, blockFrames);

        for (auto _ : state)
        {
            AudioFileOpener::Opened opened;
            if (AudioFileOpener::open (file, opened).failed())
                state.SkipWithError ("the file is not opened");

            for (juce::int64 start = 0; start < opened.frames; start += blockFrames)
            {
                // A decode that stopped early would make the speed look better than it is.
                if (! opened.reader->read (&block, 0, (int) juce::jmin ((juce::int64) blockFrames, opened.frames - start), start, true, true))
                {
                    state.SkipWithError ("a read failed before the end of the file");
                    break;
                }

                benchmark::DoNotOptimize (block.getReadPointer (0));
            }
        }

        state.counters["x_real_time"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
    }
}

BENCHMARK (BM_Mp3OpenThreeMinutesAt320k)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();
BENCHMARK (BM_Mp3DecodeThreeMinutesAt320k)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

} // namespace mp3DecodeBench
