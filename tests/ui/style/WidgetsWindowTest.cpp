// Widgets on a real screen (the program runs under Xvfb): meters and scopes paint only while
// showing, the knob lights itself from the screen, menus open windows of their own.

#include "framework/views/AudioLevelIndicator.h"
#include "framework/views/Goniometer.h"
#include "ui/editor/ModWheel.h"
#include "ui/style/SyncRepaintProxy.h"
#include "ui/style/VQ_Button.h"
#include "ui/style/VQ_Slider.h"

#include "support/MessagePump.h"
#include "support/RepaintWitness.h"
#include "WidgetTestSupport.h"

#include <optional>

namespace widgetsWindowTest
{
using namespace lumenara::test;

namespace
{
    /** Puts a component on the desktop for the test's duration. */
    struct OnScreen
    {
        OnScreen (juce::Component& c, juce::Rectangle<int> bounds) : component (c)
        {
            c.setBounds (bounds);
            c.addToDesktop (0);
            c.setVisible (true);
            pumpUntil ([&c] { return c.isShowing(); });
        }

        ~OnScreen() { component.removeFromDesktop(); }

        juce::Component& component;
    };

    /** A control of the widget set that counts its paints. */
    template <typename Control>
    struct PaintCounting : Control
    {
        using Control::Control;
        void paint (juce::Graphics& g) override { ++paints; Control::paint (g); }

        /** Paints during the next ms of message pumping. */
        int paintsDuring (int ms) { const auto before = paints; pumpMessages (ms); return paints - before; }

        /** Waits out the window's first events: on a busy machine its mapping and placement
            (which redraw the screen-facing sheen) can still arrive after a short quiet stretch. */
        bool settle() { return pumpUntil ([this] { return paintsDuring (600) == 0; }, 10000); }

        int paints = 0;
    };

    void feed (AudioNode& node, float amplitude, int blocks = 24)
    {
        for (int i = 0; i < blocks; ++i)
        {
            juce::AudioBuffer<float> b (2, 441);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (b.getWritePointer (c), amplitude, 441);
            node.processAudio (b);
        }
    }

    void push (LockFreeQueue& queue, std::initializer_list<float> values, int repeats)
    {
        std::vector<float> v;
        for (int i = 0; i < repeats; ++i)
            v.insert (v.end(), values);
        queue.writeTo (v.data(), (int) v.size());
    }
}

/** An output meter in the default style, shown 30 x 200 on the screen. */
class LevelMeterOnScreen : public ::testing::Test
{
protected:
    void show (bool withSlider)
    {
        meter.setSliderVisible (withSlider);
        shown.emplace (meter, juce::Rectangle<int> { 100, 100, 30, 200 });
    }

    StyleSheet& style = defaultStyle();
    AudioNode node { "Out" };
    AudioLevelIndicator meter { &node, "Out" };
    std::optional<OnScreen> shown;
};

TEST_F (LevelMeterOnScreen, APeakNearFullScaleTintsTheBarRed)
{
    show (false);

    EXPECT_EQ (meter.getMinDb(), -80.0f);
    EXPECT_EQ (meter.getMaxDb(), 6.0f);

    // -10.5 dB sits below 0.85 of the scale: plain gradient. -0.4 dB: red over it.
    feed (node, 0.3f);
    const auto quiet = snapshot (meter).getPixelAt (4, 150);
    feed (node, 0.95f);
    const auto loud = snapshot (meter).getPixelAt (4, 150);

    EXPECT_GT ((int) loud.getRed() - (int) loud.getGreen(), (int) quiet.getRed() - (int) quiet.getGreen() + 20);
}

TEST_F (LevelMeterOnScreen, ThePeakMarkerJumpsUpAndFallsBackSlowly)
{
    show (true);

    feed (node, 1.0f);
    snapshot (meter);
    const auto full = (0.0f + 80.0f) / 86.0f;
    EXPECT_NEAR (meter.getPeakHold (0), full, 1.0e-4f);

    // Silence: each repaint moves the marker 5 % of the way toward the bottom.
    feed (node, 0.0f);
    snapshot (meter);
    EXPECT_NEAR (meter.getPeakHold (0), 0.95f * full, 1.0e-4f);
    snapshot (meter);
    EXPECT_NEAR (meter.getPeakHold (1), 0.95f * 0.95f * full, 1.0e-4f);
}

TEST_F (LevelMeterOnScreen, TheBarsFollowTheLevelAndTheMetersSize)
{
    show (false);

    // -10.5 dB on the -80..+6 dB scale; the bar's top at 0.19 of the height. One meter,
    // resized and repainted: its bars are made anew for each size.
    const auto share = (20.0f * std::log10 (0.3f) + 80.0f) / 86.0f;
    feed (node, 0.3f);

    for (const auto h : { 200, 300, 120, 200 })
    {
        SCOPED_TRACE (h);
        meter.setSize (30, h);
        const auto image = snapshot (meter);
        const auto top = (int) ((1.0f - share) * (float) h);

        EXPECT_EQ (image.getPixelAt (4, top - 4).getAlpha(), 0);
        EXPECT_GT (image.getPixelAt (4, top + 4).getAlpha(), 200);
        EXPECT_GT (image.getPixelAt (20, top + 4).getAlpha(), 200);
        EXPECT_GT (image.getPixelAt (4, (int) (0.75f * (float) h)).getAlpha(), 0);
    }
}

TEST (GoniometerOnScreen, AMonoSignalDrawsTheFallingDiagonal)
{
    defaultStyle();
    LockFreeQueue::Ptr left (new LockFreeQueue()), right (new LockFreeQueue());
    Goniometer scope (left, right);
    OnScreen shown (scope, { 100, 100, 300, 300 });

    // Equal left and right: points along the line from the top left to the bottom right.
    push (*left, { 0.8f, -0.8f, 0.4f, -0.4f }, 50);
    push (*right, { 0.8f, -0.8f, 0.4f, -0.4f }, 50);
    const auto image = snapshot (scope);
    const auto onLine = image.getPixelAt (150 + 60, 150 + 60).getBrightness();
    const auto offLine = image.getPixelAt (150 + 60, 150 - 60).getBrightness();
    EXPECT_GT (onLine, offLine + 0.1f);
    EXPECT_GT (scope.getEnergy(), 0.0f);

    // Fewer than 20 new samples leave the picture as it is.
    push (*left, { 0.1f }, 10);
    const auto before = scope.getCurrentImage().createCopy();
    scope.refreshGraph();
    EXPECT_EQ (scope.getCurrentImage().getPixelAt (210, 210), before.getPixelAt (210, 210));
}

TEST (GoniometerOnScreen, DraggingPinsItsParametersAtTheEdges)
{
    defaultStyle();
    LockFreeQueue::Ptr left (new LockFreeQueue()), right (new LockFreeQueue());
    Goniometer scope (left, right);
    MidiParam x ("X", { 0.0f, 1.0f }), y ("Y", { 0.0f, 1.0f });
    scope.setSize (200, 200);

    // Without linked parameters a drag does nothing.
    dragGesture (scope, { 50.0f, 50.0f }, { 150.0f, 150.0f });

    scope.linkXY (&x, &y);
    scope.mouseDown (mouseEvent (scope, { 50.0f, 150.0f }, { 50.0f, 150.0f }));
    EXPECT_FLOAT_EQ (x.getValue(), 0.25f);
    EXPECT_FLOAT_EQ (y.getValue(), 0.25f);
    scope.mouseDrag (mouseEvent (scope, { 400.0f, -80.0f }, { 50.0f, 150.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_FLOAT_EQ (x.getValue(), 1.0f);
    EXPECT_FLOAT_EQ (y.getValue(), 1.0f);
    scope.mouseUp (mouseEvent (scope, { 400.0f, -80.0f }, { 50.0f, 150.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_FALSE (x.isGesturing());

    // A scope under 100 pixels keeps its pictures at their size.
    scope.setSize (80, 80);
    EXPECT_EQ (scope.getCurrentImage().getWidth(), 200);
}

TEST (KnobOnScreen, TheFixedHighlightsFaceTheTopCentreOfTheScreen)
{
    defaultStyle();
    MidiParam param ("Knob", { 0.0f, 1.0f });
    VQ_Slider knob (&param);
    knob.hideLabels();
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    OnScreen shown (knob, { screen.getX() + 10, screen.getCentreY(), 80, 80 });
    snapshot (knob);
    const auto atLeft = knob.getKnobLayer (2).image.createCopy();

    knob.setTopLeftPosition (screen.getRight() - 90, screen.getCentreY());
    snapshot (knob);
    const auto& atRight = knob.getKnobLayer (2).image;

    // The sheen sits toward the screen's centre: right of the knob's top on the left, left of it on the right.
    auto sheen = [] (const juce::Image& image, int x) { return image.getPixelAt (x, 25).getAlpha(); };
    EXPECT_GT (sheen (atLeft, 55), sheen (atLeft, 25));
    EXPECT_GT (sheen (atRight, 25), sheen (atRight, 55));
}

TEST (KnobOnScreen, RepaintsWhenItsModulationMovesAndNeverWhenIdle)
{
    defaultStyle();
    MidiParam param ("Knob", { 0.0f, 1.0f });
    PaintCounting<VQ_Slider> knob (&param);
    knob.hideLabels();
    OnScreen shown (knob, { 100, 100, 80, 80 });
    ASSERT_TRUE (knob.settle());

    // Unmodulated, the knob stays as it is however long the window is left open.
    const auto idle = knob.paints;
    pumpMessages (600);
    EXPECT_EQ (knob.paints, idle);

    // Modulated, each new modulation value is drawn, once.
    auto* value = param.getParam();
    value->setModScalar (0, 0.5f);
    for (const auto total : { 0.1f, 0.3f })
    {
        value->addToModTotal (total - value->getModTotal());
        value->commitVisualModulation();
        const auto before = knob.paints;
        EXPECT_TRUE (pumpUntil ([&] { return knob.paints > before; }, 2000)) << total;
        pumpMessages (200);
        const auto settled = knob.paints;
        pumpMessages (300);
        EXPECT_EQ (knob.paints, settled) << total;
    }
}

TEST (KnobOnScreen, AWheelShowsItsValueButIsNeverRepaintedForAModulationItDoesNotDraw)
{
    defaultStyle();
    MidiParam param ("Mod Wheel", { 0.0f, 1.0f });
    PaintCounting<ModWheel> wheel (&param);
    OnScreen shown (wheel, { 100, 100, 30, 120 });
    ASSERT_TRUE (wheel.settle());

    auto* value = param.getParam();
    value->setModScalar (0, 0.5f);
    for (const auto total : { 0.25f, -0.25f, 0.25f })
    {
        value->addToModTotal (total - value->getModTotal());
        value->commitVisualModulation();
        EXPECT_EQ (wheel.paintsDuring (300), 0) << total;
    }

    // Its value, as a host sets it, still shows.
    const auto before = wheel.paints;
    param.setValue (0.8f);
    EXPECT_TRUE (pumpUntil ([&] { return wheel.paints > before; }, 2000));
}

TEST (ButtonOnScreen, ARightClickOpensTheLearnMenuAndLeavesTheValue)
{
    defaultStyle();
    MidiParam param ("Power", { 0.0f, 1.0f });
    VQ_Button button (&param);
    OnScreen shown (button, { 200, 200, 60, 30 });

    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    click (button, { 30.0f, 15.0f }, right);
    EXPECT_TRUE (pumpUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }, 2000));
    EXPECT_EQ (param.getParamValue(), 0.0f);
    EXPECT_FALSE (param.isGesturing());
}

TEST (SyncRepaintProxyOnScreen, RepaintsAtMostFortyTimesASecond)
{
    struct Counting : juce::Component
    {
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    };

    // Beside the target in its window: a marker the test repaints itself, and a witness that
    // nothing repaints. The window paints every region asked for until then in one pass, so
    // once the marker's paint has come, any repaint the proxy asked for has come too, however
    // late a busy machine painted. A paint of the witness is one of the whole window that the
    // window system asked for (its exposures and moves come when it gets round to them): a
    // check it fell into is made again.
    Counting target, marker;
    lumenara::test::RepaintWitness witness;
    juce::Component window;
    for (auto* c : std::initializer_list<juce::Component*> { &target, &marker, &witness })
        window.addAndMakeVisible (c);
    target.setBounds (0, 0, 40, 40);
    marker.setBounds (40, 0, 10, 10);
    witness.setBounds (40, 30, 10, 10);
    OnScreen shown (window, { 50, 50, 50, 40 });
    SyncRepaintProxy proxy (&target);

    auto allPainted = [&marker]
    {
        const auto before = marker.paints;
        marker.repaint();
        return pumpUntil ([&] { return marker.paints > before; });
    };

    // Whether the proxy repaints the target for a refresh at t.
    auto repaints = [&] (double t)
    {
        EXPECT_TRUE (allPainted());
        const auto before = target.paints;
        proxy.vb_update (t);
        EXPECT_TRUE (allPainted());
        return target.paints > before;
    };

    // Whether it lets a refresh at t pass without a repaint. The same time asks the same of a
    // proxy that did not repaint, so a check that a paint of the whole window fell into is
    // made again.
    auto letsPass = [&] (double t)
    {
        EXPECT_TRUE (allPainted());
        return witness.checkWithoutStrays ([&]
        {
            const auto before = target.paints;
            proxy.vb_update (t);
            EXPECT_TRUE (allPainted());
            return target.paints == before;
        });
    };

    // Refresh times far beyond the clock's, so the display's own refreshes never pass.
    const auto t0 = juce::Time::getMillisecondCounterHiRes() * 0.001 + 1.0e6;

    EXPECT_TRUE (repaints (t0));
    EXPECT_TRUE (letsPass (t0 + 0.02));
    EXPECT_TRUE (repaints (t0 + 0.03));

    // Not while the target is disabled.
    target.setEnabled (false);
    EXPECT_TRUE (letsPass (t0 + 1.0));
}

} // namespace widgetsWindowTest
