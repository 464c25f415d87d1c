// Paint time per frame of the effect editors while their audio runs, on the software renderer
// (target: under 2 ms each). Each frame first runs the audio of one 25 ms display frame
// (1200 samples at 48 kHz, a tone with the transport moving) through the effect, untimed, and
// then, timed, the work of one frame: the stutter's and grain effect's measure views draw the
// newly recorded columns, and the whole editor paints, its live graphs drawing the new data
// (LFO waves, circle scope, goniometer, filter response and spectrum, capture views).
// Graphs paint only while on screen, so this needs a display (run under xvfb-run); without
// one the benchmarks are skipped.

#include "effects/rhythm/GrainProcessor.h"
#include "effects/rhythm/views/GrainUI.h"
#include "effects/rhythm/StutterProcessor.h"
#include "effects/rhythm/views/StutterUI.h"
#include "framework/InternalPluginType.h"
#include "framework/MySharedData.h"
#include "ui/style/DisplayAvailability.h"
#include "ui/style/StyleSheet.h"

#include <benchmark/benchmark.h>

namespace effectEditorPaintBench
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 400, blocksPerFrame = 3;

    struct MovingTransport : juce::AudioPlayHead
    {
        MovingTransport()
        {
            info.setBpm (120.0);
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
            info.setIsPlaying (true);
            shared->setDeviceSetup (rate, blockSize);
        }

        juce::Optional<PositionInfo> getPosition() const override { return info; }

        void advance (int samples)
        {
            info.setPpqPosition (position);
            shared->playHead.updateFromDAW (this);
            position += samples * 2.0 / rate;
        }

        PositionInfo info;
        double position = 0.0;
        juce::SharedResourcePointer<MySharedData> shared;
    };

    std::unique_ptr<InternalPlugin> build (int type)
    {
        if (type == GRAIN_TYPE)
            return std::make_unique<GrainProcessor>();
        return InternalPlugin::CreatePluginInstance (type);
    }

    /** The views that draw their newly recorded columns on a timer of their own. */
    MeasureViewer* measureViewOf (juce::Component& editor)
    {
        if (auto* stutter = dynamic_cast<StutterUI*> (&editor))
            return &stutter->getMeasureView();
        if (auto* grain = dynamic_cast<GrainUI*> (&editor))
            return &grain->getMeasureView();
        return nullptr;
    }
}

static void BM_EditorFrameWhileAudioRuns (benchmark::State& state, int type)
{
    if (! isDisplayAvailable())
    {
        state.SkipWithError ("needs a display");
        return;
    }

    if (dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()) == nullptr)
        juce::LookAndFeel::setDefaultLookAndFeel (new StyleSheet());

    MovingTransport transport;
    auto effect = build (type);
    effect->prepareToPlay (rate, blockSize);
    std::unique_ptr<juce::Component> editor (effect->createNativeUI());
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto* measureView = measureViewOf (*editor);

    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    double phase = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        for (int b = 0; b < blocksPerFrame; ++b)
        {
            for (int i = 0; i < blockSize; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / rate)
                block.setSample (0, i, 0.5f * (float) std::sin (phase)), block.setSample (1, i, 0.4f * (float) std::sin (1.01 * phase));
            transport.advance (blockSize);
            effect->processBlock (block, midi);
        }
        state.ResumeTiming();

        if (measureView != nullptr)
            measureView->drawNewColumns();

        image.clear (image.getBounds());
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }

    editor->removeFromDesktop();
}

BENCHMARK_CAPTURE (BM_EditorFrameWhileAudioRuns, Tremolo, (int) TREMOLO_TYPE)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_EditorFrameWhileAudioRuns, Vibrato, (int) VIBRATO_TYPE)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_EditorFrameWhileAudioRuns, Stereoizer, (int) STEREOIZER_TYPE)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_EditorFrameWhileAudioRuns, RingMod, (int) RING_MOD_TYPE)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_EditorFrameWhileAudioRuns, Reverb, (int) REVERB_TYPE)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_EditorFrameWhileAudioRuns, Vocoder, (int) VOCODER_TYPE)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_EditorFrameWhileAudioRuns, GlitchMachine, (int) GLITCH_MACHINE_TYPE)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_EditorFrameWhileAudioRuns, Stutter, (int) STUTTER_TYPE)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_EditorFrameWhileAudioRuns, Grain, (int) GRAIN_TYPE)->Unit (benchmark::kMicrosecond);

} // namespace effectEditorPaintBench
