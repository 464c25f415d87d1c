// Paint time per frame of the clip player's transport strip (300 x 180) and of a large
// waveform viewer (800 x 200) while a 10-minute clip plays, on the software renderer: each
// frame follows one audio block of the player (not timed), as the views meet it on screen.
// Target: under 2 ms per frame. The views draw only while on screen, so the benchmarks need a
// display (run them under xvfb-run); without one they are skipped.

#include "clipplayer/SamplePlayer.h"
#include "clipplayer/views/SamplePlayerUI.h"
#include "ui/style/DisplayAvailability.h"
#include "ui/style/StyleSheet.h"

#include <benchmark/benchmark.h>

namespace juce
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace clipPlayerViewsBench
{
namespace
{
    constexpr double rate = 44100.0;
    constexpr int block = 512;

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

    struct PlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setTimeSignature (TimeSignature { 4, 4 });
            info.setTimeInSamples (samples);
            info.setPpqPosition ((double) samples / rate * 2.0);
            info.setIsPlaying (true);
            return info;
        }
        juce::int64 samples = 0;
    };

    /** A player holding ten minutes of a varying tone, playing it, with one view on screen. */
    struct Rig
    {
        explicit Rig (std::function<juce::Component* (SamplePlayer&)> makeView, int w, int h)
        {
            if (dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()) == nullptr)
                juce::LookAndFeel::setDefaultLookAndFeel (new StyleSheet());

            player.loadRequested = true;
            player.setAsMasterProcessor (true);
            player.setPlayHead (&head);
            player.setRateAndBufferSizeDetails (rate, block);
            player.prepareToPlay (rate, block);

            const auto length = (int) (600.0 * rate);
            juce::AudioBuffer<float> clip (2, length);
            for (int c = 0; c < 2; ++c)
            {
                auto* d = clip.getWritePointer (c);
                for (int i = 0; i < length; ++i)
                    d[i] = 0.5f * (float) std::sin (0.05 * i) * (0.5f + 0.5f * (float) std::sin (i * 1.0e-5 + c));
            }
            player.loadAudio (clip);
            pump (200);

            view.reset (makeView (player));
            view->setBounds (0, 0, w, h);
            view->addToDesktop (0);
            view->setVisible (true);
            pump (100);

            player.play (0, 1.0f, false);
            step();
            image = juce::Image (juce::Image::ARGB, w, h, true);
        }

        ~Rig()
        {
            view->removeFromDesktop();
            view.reset();
            pump (20);
        }

        void step()
        {
            juce::AudioBuffer<float> b (2, block);
            juce::MidiBuffer midi;
            b.clear();
            player.processBlock (b, midi);
            head.samples += block;
        }

        void paint()
        {
            juce::Graphics g (image);
            view->paintEntireComponent (g, false);
        }

        PlayHead head;
        SamplePlayer player;
        std::unique_ptr<juce::Component> view;
        juce::Image image;
    };

    void runFrames (benchmark::State& state, Rig& rig)
    {
        rig.paint();   // the outline is built once, as on the first frame
        for (auto _ : state)
        {
            state.PauseTiming();
            rig.step();
            state.ResumeTiming();
            rig.paint();
            benchmark::DoNotOptimize (rig.image.getPixelAt (1, 1));
        }
        state.counters["playing"] = rig.player.isPlaying() ? 1.0 : 0.0;
    }
}

static void BM_TransportStripFrameWith10MinuteClip (benchmark::State& state)
{
    if (! isDisplayAvailable())
    {
        state.SkipWithError ("needs a display");
        return;
    }

    Rig rig ([] (SamplePlayer& p) -> juce::Component* { return new SamplePlayerUI (&p); }, 300, 180);
    runFrames (state, rig);
}
BENCHMARK (BM_TransportStripFrameWith10MinuteClip)->Unit (benchmark::kMillisecond);

static void BM_WaveformViewerFrameWith10MinuteClip (benchmark::State& state)
{
    if (! isDisplayAvailable())
    {
        state.SkipWithError ("needs a display");
        return;
    }

    Rig rig ([] (SamplePlayer& p) -> juce::Component* { return new WaveformViewer (&p); }, 800, 200);
    runFrames (state, rig);
}
BENCHMARK (BM_WaveformViewerFrameWith10MinuteClip)->Unit (benchmark::kMillisecond);
}
