// Paint costs of the widget set, per paint, on the software renderer:
// - a 60 x 60 knob, at rest (its last picture is kept) and while its value changes on every
//   paint (value, range and modulation arcs under its cached vector layers, drawn anew);
// - an editor of 60 such knobs repainted whole (target: under 2 ms);
// - a 30 x 200 level meter with its fader;
// - a 300 x 300 goniometer fed 500 new stereo samples per frame.
// The meter and the scope paint only while on screen, so those two need a display (run the
// benchmarks under xvfb-run); without one they are skipped.

#include "framework/views/AudioLevelIndicator.h"
#include "framework/views/Goniometer.h"
#include "ui/style/VQ_Slider.h"
#include "ui/style/DisplayAvailability.h"
#include "ui/style/StyleSheet.h"

#include <benchmark/benchmark.h>

namespace widgetPaintBench
{
namespace
{
    void ensureStyle()
    {
        if (dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()) == nullptr)
            juce::LookAndFeel::setDefaultLookAndFeel (new StyleSheet());
    }

    void paintInto (juce::Component& c, juce::Image& image)
    {
        image.clear (image.getBounds());
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
    }

    /** A parent that keeps its child on the desktop for the benchmark's duration. */
    struct OnScreen
    {
        explicit OnScreen (juce::Component& c) : component (c)
        {
            c.addToDesktop (0);
            c.setVisible (true);
        }

        ~OnScreen() { component.removeFromDesktop(); }

        juce::Component& component;
    };

    /** Knobs whose parameters have a colour, a narrowed range and a value. */
    struct Knobs
    {
        explicit Knobs (int count)
        {
            ensureStyle();
            for (int i = 0; i < count; ++i)
            {
                auto* p = params.add (new MidiParam ("Knob" + juce::String (i), { 0.0f, 100.0f }));
                p->getParam()->setColor (juce::Colour::fromHSV ((float) i / (float) count, 0.6f, 0.8f, 1.0f), true);
                p->setRange (10.0f, 90.0f);
                p->updateValue ((float) (i % 10) / 10.0f, true, 0.0);
                auto* knob = knobs.add (new VQ_Slider (p));
                knob->setBounds ((i % 10) * 60, (i / 10) * 60, 60, 60);
                editor.addAndMakeVisible (knob);
            }

            editor.setSize (600, 60 * ((count + 9) / 10));
        }

        juce::OwnedArray<MidiParam> params;
        juce::OwnedArray<VQ_Slider> knobs;
        juce::Component editor;
    };
}

static void BM_KnobPaint (benchmark::State& state)
{
    Knobs set (1);
    auto& knob = *set.knobs[0];
    juce::Image image (juce::Image::ARGB, 60, 60, true);
    paintInto (knob, image);

    for (auto _ : state)
    {
        paintInto (knob, image);
        benchmark::DoNotOptimize (image.getPixelAt (30, 30));
    }
}
BENCHMARK (BM_KnobPaint)->Unit (benchmark::kMicrosecond);

static void BM_KnobPaintWhileTurning (benchmark::State& state)
{
    Knobs set (1);
    auto& knob = *set.knobs[0];
    auto& param = *set.params[0];
    juce::Image image (juce::Image::ARGB, 60, 60, true);
    float value = 0.0f;

    for (auto _ : state)
    {
        value = value < 0.99f ? value + 0.01f : 0.0f;
        param.updateValue (value, false, 0.0);
        paintInto (knob, image);
        benchmark::DoNotOptimize (image.getPixelAt (30, 30));
    }
}
BENCHMARK (BM_KnobPaintWhileTurning)->Unit (benchmark::kMicrosecond);

static void BM_EditorOf60Knobs (benchmark::State& state)
{
    Knobs set (60);
    juce::Image image (juce::Image::ARGB, set.editor.getWidth(), set.editor.getHeight(), true);
    paintInto (set.editor, image);

    for (auto _ : state)
    {
        paintInto (set.editor, image);
        benchmark::DoNotOptimize (image.getPixelAt (30, 30));
    }
}
BENCHMARK (BM_EditorOf60Knobs)->Unit (benchmark::kMicrosecond);

static void BM_MeterPaint (benchmark::State& state)
{
    if (! isDisplayAvailable())
    {
        state.SkipWithError ("needs a display");
        return;
    }

    ensureStyle();
    AudioNode node ("Out");
    node.prepare (44100.0);
    juce::AudioBuffer<float> block (2, 441);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.5f, 441);
    for (int i = 0; i < 20; ++i)
        node.processAudio (block);

    AudioLevelIndicator meter (&node, "Out");
    meter.setBounds (0, 0, 30, 200);
    OnScreen shown (meter);
    juce::Image image (juce::Image::ARGB, 30, 200, true);

    for (auto _ : state)
    {
        paintInto (meter, image);
        benchmark::DoNotOptimize (image.getPixelAt (7, 150));
    }
}
BENCHMARK (BM_MeterPaint)->Unit (benchmark::kMicrosecond);

static void BM_GoniometerPaint (benchmark::State& state)
{
    if (! isDisplayAvailable())
    {
        state.SkipWithError ("needs a display");
        return;
    }

    ensureStyle();
    LockFreeQueue::Ptr left (new LockFreeQueue()), right (new LockFreeQueue());
    Goniometer scope (left, right);
    scope.setBounds (0, 0, 300, 300);
    OnScreen shown (scope);
    juce::Image image (juce::Image::ARGB, 300, 300, true);

    std::vector<float> l (500), r (500);
    double phase = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        for (size_t i = 0; i < l.size(); ++i, phase += 0.03)
        {
            l[i] = 0.7f * (float) std::sin (phase);
            r[i] = 0.7f * (float) std::sin (1.5 * phase);
        }
        left->writeTo (l.data(), (int) l.size());
        right->writeTo (r.data(), (int) r.size());
        state.ResumeTiming();

        paintInto (scope, image);
        benchmark::DoNotOptimize (image.getPixelAt (150, 150));
    }
}
BENCHMARK (BM_GoniometerPaint)->Unit (benchmark::kMicrosecond);

} // namespace widgetPaintBench
