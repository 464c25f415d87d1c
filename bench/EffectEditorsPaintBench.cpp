// Paint time per frame of the equalisers' and dynamics effects' editors at their default
// sizes, on the software renderer, with live data: before every frame the processor runs one
// frame's worth of a noisy tone (1102 samples, 40 frames a second at 44.1 kHz) with the
// transport playing, and every display-paced view is due, so each spectrum is computed anew
// and each history scrolls, as on a 40 Hz display. Target: under 2 ms a frame.
// The views paint only while on screen: run under xvfb-run; without a display they are skipped.

#include "dsp/GraphicEQProcessor.h"
#include "dsp/MultiBandEQProcessor.h"
#include "dsp/OmbrelEQAP.h"
#include "effects/dynamics/BitCrusherProcessor.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/EnvFollowerProcessor.h"
#include "ui/style/DisplayAvailability.h"
#include "ui/style/StyleSheet.h"
#include "ui/style/SyncRepaintComponent.h"

#include <benchmark/benchmark.h>

namespace juce
{
    // JUCE's own dispatcher of one message, used by its message loops.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace EffectEditorsPaintBenchDetail
{
    constexpr double rate = 44100.0;
    constexpr int frameSamples = 1102;

    struct PlayingHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (120.0);
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
            info.setPpqPosition (0.0);
            return info;
        }
    };

    /** Marks every display-paced view under c due, as the display's refresh would. */
    void makeFramesDue (juce::Component& c)
    {
        if (auto* paced = dynamic_cast<SyncRepaintComponent*> (&c))
            paced->frameDue = true;
        for (auto* child : c.getChildren())
            makeFramesDue (*child);
    }

    /** A processor with its editor on the screen, fed a frame of audio before each paint. */
    class LiveEditor
    {
    public:
        explicit LiveEditor (InternalPlugin& p) : processor (p)
        {
            if (dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()) == nullptr)
                juce::LookAndFeel::setDefaultLookAndFeel (new StyleSheet());

            shared->setDeviceSetup (rate, 512);
            shared->playHead.updateFromDAW (&head);
            processor.enabledParam.setParamValue (1.0f);
            processor.prepareToPlay (rate, frameSamples);

            view.reset (processor.createNativeUI());
            view->addToDesktop (0);
            view->setVisible (true);
            image = juce::Image (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);

            for (int i = 0; i < 20; ++i)
                frame();
        }

        ~LiveEditor() { view->removeFromDesktop(); }

        void frame()
        {
            for (int i = 0; i < frameSamples; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / rate)
            {
                const auto v = 0.4f * (float) std::sin (phase) * (0.6f + 0.4f * (float) std::sin (phase * 0.003))
                               + 0.05f * (random.nextFloat() - 0.5f);
                block.setSample (0, i, v);
                block.setSample (1, i, 0.8f * v);
            }

            processor.processBlock (block, midi);
            while (juce::dispatchNextMessageOnSystemQueue (true)) {}
            makeFramesDue (*view);
        }

        void paint()
        {
            juce::Graphics g (image);
            view->paintEntireComponent (g, false);
        }

        juce::Component& getView() { return *view; }

    private:
        InternalPlugin& processor;
        juce::SharedResourcePointer<MySharedData> shared;
        PlayingHead head;
        std::unique_ptr<juce::Component> view;
        juce::Image image;
        juce::AudioBuffer<float> block { 2, frameSamples };
        juce::MidiBuffer midi;
        juce::Random random { 7 };
        double phase = 0.0;
    };

    template <typename Processor>
    void paintFrames (benchmark::State& state, Processor& processor)
    {
        if (! isDisplayAvailable())
        {
            state.SkipWithError ("needs a display");
            return;
        }

        LiveEditor live (processor);
        for (auto _ : state)
        {
            state.PauseTiming();
            live.frame();
            state.ResumeTiming();
            live.paint();
        }

        state.SetLabel ((juce::String (live.getView().getWidth()) + " x " + juce::String (live.getView().getHeight())).toStdString());
    }
}

static void BM_ParametricEditorFrame (benchmark::State& state)
{
    OmbrelEQAP eq;
    eq.getControlParameter (OmbrelEQAP::gainIndex (1))->setParamValue (9.0f);
    eq.focusBand (1);
    EffectEditorsPaintBenchDetail::paintFrames (state, eq);
}
BENCHMARK (BM_ParametricEditorFrame)->Unit (benchmark::kMillisecond);

static void BM_CompressorEditorFrame (benchmark::State& state)
{
    // 0: the history view, 1: the response view, 2: the input view.
    CompressorProcessor comp;
    comp.settingsTree.setProperty ("viewRespOpts", state.range (0) == 1, nullptr);
    comp.settingsTree.setProperty ("viewInOpts", state.range (0) == 2, nullptr);
    EffectEditorsPaintBenchDetail::paintFrames (state, comp);
}
BENCHMARK (BM_CompressorEditorFrame)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

static void BM_FourBandEditorFrame (benchmark::State& state)
{
    MultiBandEQProcessor eq;
    EffectEditorsPaintBenchDetail::paintFrames (state, eq);
}
BENCHMARK (BM_FourBandEditorFrame)->Unit (benchmark::kMillisecond);

static void BM_GraphicEditorFrame (benchmark::State& state)
{
    GraphicEQProcessor eq;
    EffectEditorsPaintBenchDetail::paintFrames (state, eq);
}
BENCHMARK (BM_GraphicEditorFrame)->Unit (benchmark::kMillisecond);

static void BM_EnvFollowerEditorFrame (benchmark::State& state)
{
    EnvFollowerProcessor follower;
    EffectEditorsPaintBenchDetail::paintFrames (state, follower);
}
BENCHMARK (BM_EnvFollowerEditorFrame)->Unit (benchmark::kMillisecond);

static void BM_BitCrusherEditorFrame (benchmark::State& state)
{
    BitCrusherProcessor crusher;
    EffectEditorsPaintBenchDetail::paintFrames (state, crusher);
}
BENCHMARK (BM_BitCrusherEditorFrame)->Unit (benchmark::kMillisecond);
