// Paint time per frame of the equalisers' and dynamics effects' editors at their default
// sizes, on the software renderer, with live data: before every frame the processor runs one
// frame's worth of a noisy tone (1102 samples, 40 frames a second at 44.1 kHz) with the
// transport playing, and every display-paced view is due, so each spectrum is computed anew
// and each history scrolls, as on a 40 Hz display. Target: under 2 ms a frame. The
// equaliser's and dynamics editors are measured at their default sizes and at the largest
// their window allows (two and a half times the layout, or as tall as the tallest display),
// and the parametric one also with all ten bands in use and moving on every frame.
// The views paint only while on screen: run under xvfb-run; without a display they are skipped.

#include "dsp/GraphicEQProcessor.h"
#include "dsp/MultiBandEQProcessor.h"
#include "dsp/OmbrelEQAP.h"
#include "effects/dynamics/BitCrusherProcessor.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/EnvFollowerProcessor.h"
#include "effects/dynamics/MBandCompressorProcessor.h"
#include "effects/dynamics/MoravelleAP.h"
#include "effects/dynamics/OverdriveProcessor.h"
#include "effects/dynamics/ZestoraProcessor.h"
#include "effects/modulation/ChorusProcessor.h"
#include "effects/modulation/ConvolutionProcessor.h"
#include "effects/modulation/DelayProcessor.h"
#include "effects/modulation/FlangerProcessor.h"
#include "effects/modulation/WispcatchProcessor.h"
#include "effects/modulation/views/WispcatchUI.h"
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
            if (image.getBounds() != view->getLocalBounds())
                image = juce::Image (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);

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

    /** Grows a view to the largest size its editor window allows, keeping its proportions. */
    void growToLargest (juce::Component& view)
    {
        auto tallest = 0;
        for (auto& display : juce::Desktop::getInstance().getDisplays().displays)
            tallest = juce::jmax (tallest, display.userArea.getHeight());

        const auto w = view.getWidth(), h = view.getHeight();
        const auto maxH = tallest > h ? juce::jmin ((int) (2.5 * h), tallest) : (int) (2.5 * h);
        view.setSize (juce::roundToInt (maxH * (double) w / (double) h), maxH);
    }

    template <typename Processor>
    void paintFrames (benchmark::State& state, Processor& processor, std::function<void (juce::Component&)> setUpView = {},
                      std::function<void (int)> beforeFrame = {})
    {
        if (! isDisplayAvailable())
        {
            state.SkipWithError ("needs a display");
            return;
        }

        LiveEditor live (processor);
        if (setUpView)
            setUpView (live.getView());

        auto frames = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            if (beforeFrame)
                beforeFrame (frames++);
            live.frame();
            state.ResumeTiming();
            live.paint();
        }

        state.SetLabel ((juce::String (live.getView().getWidth()) + " x " + juce::String (live.getView().getHeight())).toStdString());
    }
}

static void BM_ParametricEditorFrame (benchmark::State& state)
{
    // Argument 0: one band raised (0) or all ten in use, their gains and frequencies moving on
    // every frame (1); argument 1: the default size (0) or the largest (1).
    using namespace EffectEditorsPaintBenchDetail;
    OmbrelEQAP eq;
    const auto allMoving = state.range (0) == 1;
    eq.getControlParameter (OmbrelEQAP::gainIndex (1))->setParamValue (9.0f);
    for (int k = 0; allMoving && k < OmbrelEQAP::numBands; ++k)
        eq.bringIntoUse (k);
    eq.focusBand (1);

    const auto largest = [&state] (juce::Component& view) { if (state.range (1) == 1) growToLargest (view); };
    const auto move = [&eq, allMoving] (int frame)
    {
        if (! allMoving)
            return;
        for (int k = 0; k < OmbrelEQAP::numBands; ++k)
        {
            const auto phase = 0.2f * (float) frame + (float) k;
            eq.getControlParameter (OmbrelEQAP::gainIndex (k))->updateValue (0.5f + 0.3f * std::sin (phase), true, 0.0);
            eq.getControlParameter (OmbrelEQAP::freqIndex (k))->updateValue (0.08f + 0.09f * (float) k + 0.02f * std::cos (phase), true, 0.0);
        }
    };
    paintFrames (state, eq, largest, move);
}
BENCHMARK (BM_ParametricEditorFrame)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 1, 1 })->Unit (benchmark::kMillisecond);

static void BM_CompressorEditorFrame (benchmark::State& state)
{
    // Argument 0: the history view (0), the response view (1) or the input view (2);
    // argument 1: the default size (0) or the largest (1).
    CompressorProcessor comp;
    comp.settingsTree.setProperty ("viewRespOpts", state.range (0) == 1, nullptr);
    comp.settingsTree.setProperty ("viewInOpts", state.range (0) == 2, nullptr);
    EffectEditorsPaintBenchDetail::paintFrames (state, comp, [&state] (juce::Component& view)
    {
        if (state.range (1) == 1)
            EffectEditorsPaintBenchDetail::growToLargest (view);
    });
}
BENCHMARK (BM_CompressorEditorFrame)->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 } })->Unit (benchmark::kMillisecond);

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
    // At the default size (0) or the largest (1).
    BitCrusherProcessor crusher;
    EffectEditorsPaintBenchDetail::paintFrames (state, crusher, [&state] (juce::Component& view)
    {
        if (state.range (0) == 1)
            EffectEditorsPaintBenchDetail::growToLargest (view);
    });
}
BENCHMARK (BM_BitCrusherEditorFrame)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

// The drive, multiband, delay, chorus, flanger and space effects' editors, the same way.
static void BM_MoravelleEditorFrame (benchmark::State& state)
{
    MoravelleAP moravelle;
    moravelle.setMorphEnabled (true);
    moravelle.getControlParameter (MoravelleAP::morphIndex)->updateValue (0.3f, true, 0.0);
    EffectEditorsPaintBenchDetail::paintFrames (state, moravelle);
}
BENCHMARK (BM_MoravelleEditorFrame)->Unit (benchmark::kMillisecond);

static void BM_MultibandCompressorEditorFrame (benchmark::State& state)
{
    MBandCompressorProcessor compressor;
    EffectEditorsPaintBenchDetail::paintFrames (state, compressor);
}
BENCHMARK (BM_MultibandCompressorEditorFrame)->Unit (benchmark::kMillisecond);

static void BM_ZestoraEditorFrame (benchmark::State& state)
{
    ZestoraProcessor zestora;
    EffectEditorsPaintBenchDetail::paintFrames (state, zestora);
}
BENCHMARK (BM_ZestoraEditorFrame)->Unit (benchmark::kMillisecond);

static void BM_OverdriveEditorFrame (benchmark::State& state)
{
    OverdriveProcessor overdrive;
    EffectEditorsPaintBenchDetail::paintFrames (state, overdrive);
}
BENCHMARK (BM_OverdriveEditorFrame)->Unit (benchmark::kMillisecond);

static void BM_DelayEditorFrame (benchmark::State& state)
{
    DelayProcessor delay;
    EffectEditorsPaintBenchDetail::paintFrames (state, delay);
}
BENCHMARK (BM_DelayEditorFrame)->Unit (benchmark::kMillisecond);

static void BM_ChorusEditorFrame (benchmark::State& state)
{
    ChorusProcessor chorus;
    EffectEditorsPaintBenchDetail::paintFrames (state, chorus);
}
BENCHMARK (BM_ChorusEditorFrame)->Unit (benchmark::kMillisecond);

static void BM_FlangerEditorFrame (benchmark::State& state)
{
    FlangerProcessor flanger;
    EffectEditorsPaintBenchDetail::paintFrames (state, flanger);
}
BENCHMARK (BM_FlangerEditorFrame)->Unit (benchmark::kMillisecond);

static void BM_ConvolutionEditorFrame (benchmark::State& state)
{
    ConvolutionProcessor convolver;
    EffectEditorsPaintBenchDetail::paintFrames (state, convolver);
}
BENCHMARK (BM_ConvolutionEditorFrame)->Unit (benchmark::kMillisecond);

static void BM_WispcatchEditorFrame (benchmark::State& state)
{
    // With its panel, meter and browser shown over the picture.
    WispcatchProcessor wispcatch;
    EffectEditorsPaintBenchDetail::paintFrames (state, wispcatch, [] (juce::Component& view)
    {
        auto& editor = dynamic_cast<WispcatchUI&> (view);
        editor.getControlsButton().setToggleState (true, juce::sendNotificationSync);
        editor.getBrowserButton().setToggleState (true, juce::sendNotificationSync);
        editor.resized();
    });
}
BENCHMARK (BM_WispcatchEditorFrame)->Unit (benchmark::kMillisecond);
