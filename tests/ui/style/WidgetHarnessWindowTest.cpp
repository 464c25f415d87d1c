// A window of every widget of the set, as an editor would show them: the picture a person
// checks. With LUMENARA_WIDGETS_HOLD_MS set the window stays up that long (for a screenshot),
// with LUMENARA_WIDGETS_PNG set its snapshot is written there.

#include "framework/views/AudioLevelIndicator.h"
#include "framework/views/Goniometer.h"
#include "ui/style/TriggerButton.h"
#include "ui/style/VQ_Button.h"
#include "ui/style/VQ_Slider.h"
#include "ui/style/VQ_TabButton.h"

#include "support/MessagePump.h"
#include "WidgetTestSupport.h"

namespace widgetHarnessWindowTest
{
using namespace lumenara::test;

namespace
{
    // Holds the widgets together with the parameters, audio node and queues they show, and stands
    // in for the audio engine: its timer pushes a generated signal into the scope's queues and the
    // meter's node, so both have something to draw while the window is up.
    class Harness : public ColorShiftingComponent,
                    private juce::Timer
    {
    public:
        Harness()
        {
            // Fetched before any widget is made, so that the style sheet is already the default
            // look when they are built; the power button also takes its icon from it.
            auto& style = defaultStyle();

            // The first entry is a default juce::Colour, which has zero alpha. The loop below
            // reads that as "leave the parameter its own colour", so Cutoff is the one knob of the
            // five that is not recoloured.
            const juce::Colour colours[] = { juce::Colour(), juce::Colours::orange, juce::Colours::mediumseagreen,
                                             juce::Colours::mediumpurple, juce::Colours::crimson };
            const char* names[] = { "Cutoff", "Drive", "Mix", "Rate", "Depth" };
            const float values[] = { 0.0f, 0.35f, 0.6f, 0.8f, 1.0f };

            for (int i = 0; i < 5; ++i)
            {
                auto* p = params.add (new MidiParam (names[i], { 0.0f, 100.0f }));
                if (colours[i].getAlpha() != 0)
                    p->getParam()->setColor (colours[i], true);
                // updateValue takes a position from 0 to 1 whatever the range, so Drive's 0.35
                // stands for 35 on its 0 to 100 scale. setParamValue, used further down, takes the
                // range's own units instead, such as 40 or -6.
                p->updateValue (values[i], true, 0.0);
                addKnob (p, 20 + 80 * i, 20, 60, 60);
            }

            // Index 3 is Rate, which stands at 80 and so stays inside the narrowed span.
            params[3]->setRange (20.0f, 90.0f);           // a narrowed range
            auto* learning = params.add (new MidiParam ("Learn", { 0.0f, 1.0f }));
            learning->updateValue (0.5f, true, 0.0);
            addKnob (learning, 420, 20, 60, 60);
            learning->mapNextMidi();

            auto* small = params.add (new MidiParam ("Atk", { 0.0f, 100.0f }));
            small->setUnits ("ms");
            small->setParamValue (40.0f);
            addKnob (small, 500, 40, 22, 22);

            auto* bar = params.add (new MidiParam ("Width", { 0.0f, 100.0f }));
            bar->getParam()->setColor (juce::Colours::skyblue, true);
            bar->setParamValue (65.0f);
            // This control and the column below keep the default rotary style and become bars
            // through their shape alone: 160 x 22 is drawn as a horizontal bar, 24 x 110 as a
            // vertical one. The fader has to ask for LinearVertical.
            addKnob (bar, 20, 110, 160, 22);

            auto* column = params.add (new MidiParam ("Level", { 0.0f, 1.0f }));
            column->updateValue (0.7f, true, 0.0);
            addKnob (column, 200, 100, 24, 110);

            auto* fader = params.add (new MidiParam ("Gain", { -80.0f, 6.0f }));
            fader->setParamValue (-6.0f);
            addKnob (fader, 240, 100, 30, 110, juce::Slider::LinearVertical);

            auto* power = params.add (new MidiParam ("Power", { 0.0f, 1.0f }));
            power->getParam()->setIconPath (style.powerIcon.getPath());
            power->getParam()->setOnIconPath (style.powerIcon.getPath());
            power->getParam()->setColor (juce::Colours::gold, true);
            power->updateValue (1.0f, true, 0.0);
            addButton (new VQ_Button (power), 20, 150, 40, 30);

            auto* mute = params.add (new MidiParam ("Mute", { 0.0f, 1.0f }));
            addButton (new VQ_Button (mute), 70, 150, 60, 30);

            auto* trigger = params.add (new MidiParam ("Play", { 0.0f, 1.0f }));
            addButton (new TriggerButton (trigger), 20, 190, 110, 30);

            for (int i = 0; i < 2; ++i)
            {
                auto* tab = tabs.add (new VQ_TabButton (i == 0 ? "Osc" : "Env"));
                tab->setName (tab->getButtonText());
                tab->setToggleState (i == 0, juce::dontSendNotification);
                tab->setBounds (300 + 70 * i, 100, 70, 22);
                addAndMakeVisible (tab);
            }

            // The node is prepared here, well before the timer starts handing it blocks.
            node.prepare (44100.0);
            meter = std::make_unique<AudioLevelIndicator> (&node, "Out");
            meter->setBounds (300, 140, 30, 160);
            addAndMakeVisible (*meter);

            // The scope gets the same two queues that the harness keeps, so what timerCallback
            // writes to them reaches the scope.
            left = new LockFreeQueue();
            right = new LockFreeQueue();
            scope = std::make_unique<Goniometer> (left, right);
            scope->setBounds (440, 100, 180, 180);
            addAndMakeVisible (*scope);

            toggleOn.setButtonText ("Sync");
            toggleOn.setToggleState (true, juce::dontSendNotification);
            toggleOff.setButtonText ("Loop");
            for (auto* b : { &toggleOn, &toggleOff })
                addAndMakeVisible (b);
            toggleOn.setBounds (20, 240, 70, 24);
            toggleOff.setBounds (100, 240, 70, 24);

            // Item ids count up from 1 because a ComboBox reserves 0 for "nothing selected": Low
            // pass is 1, High pass is 2.
            combo.addItemList ({ "Low pass", "High pass" }, 1);
            combo.setSelectedId (1);
            disabledCombo.addItemList ({ "Band pass" }, 1);
            disabledCombo.setSelectedId (1);
            disabledCombo.setEnabled (false);
            addAndMakeVisible (combo);
            addAndMakeVisible (disabledCombo);
            combo.setBounds (20, 280, 110, 22);
            disabledCombo.setBounds (140, 280, 110, 22);

            textButton.setButtonText ("Save");
            addAndMakeVisible (textButton);
            textButton.setBounds (20, 315, 80, 28);

            linear.setSliderStyle (juce::Slider::LinearHorizontal);
            linear.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            linear.setRange (-1.0, 1.0);
            linear.setValue (0.5);
            addAndMakeVisible (linear);
            linear.setBounds (110, 318, 170, 22);

            rotary.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            rotary.setName ("Pan");
            // The range goes in before the value, because a juce::Slider clamps to the range it
            // has. With its default of 0 to 10, the 30 set next would end up as 10.
            rotary.setRange (-100.0, 100.0, 1.0);
            rotary.setValue (30.0);
            addAndMakeVisible (rotary);
            rotary.setBounds (350, 310, 60, 60);

            setSize (640, 390);
            // Started last: the callback uses the node and both queues, which must exist by then.
            startTimer (30);
        }

        // Stops the ticks before the members go, since the Timer base is destroyed only after the
        // queues and the node that the callback writes to.
        ~Harness() override { stopTimer(); }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (findColour (StyleSheet::backgroundColourId));
            g.setColour (findColour (StyleSheet::textColourId).withAlpha (0.5f));
            g.setFont (12.0f);
            g.drawText ("Lumenara widget set", 20, getHeight() - 18, 300, 14, juce::Justification::left);
        }

    private:
        // Makes a slider for p, owned by knobs, while p stays owned by params. The style is set
        // before the bounds so that the layout for the new size already knows whether the control
        // is a fader.
        void addKnob (MidiParam* p, int x, int y, int w, int h, int style = juce::Slider::RotaryHorizontalVerticalDrag)
        {
            auto* knob = knobs.add (new VQ_Slider (p));
            knob->sliderStyle = style;
            knob->setBounds (x, y, w, h);
            addAndMakeVisible (knob);
        }

        // Takes ownership of b, so callers pass a fresh object, which may be a subclass such as
        // TriggerButton.
        void addButton (VQ_Button* b, int x, int y, int w, int h)
        {
            buttons.add (b);
            b->setBounds (x, y, w, h);
            addAndMakeVisible (b);
        }

        void timerCallback() override
        {
            // A stereo signal for the scope, a level for the meter.
            std::vector<float> l (256), r (256);
            // phase is a member, so each tick carries on where the last one stopped and the waves
            // have no jump between ticks. 256 steps of 0.05 make 12.8 radians, about two cycles of
            // the left channel. The right one runs 1.5 times as fast with an offset, so the scope
            // shows a looped figure and not a straight line.
            for (size_t i = 0; i < l.size(); ++i, phase += 0.05)
            {
                l[i] = 0.7f * (float) std::sin (phase);
                r[i] = 0.7f * (float) std::sin (1.5 * phase + 0.6);
            }
            // Both queues get the same number of samples, which keeps left and right paired.
            left->writeTo (l.data(), (int) l.size());
            right->writeTo (r.data(), (int) r.size());

            // The block holds 441 samples, 10 ms at 44.1 kHz, but only 256 were generated. The
            // first 185 are repeated to fill it (256 + 185 = 441), because a new AudioBuffer is
            // not cleared and a gap would feed the meter arbitrary values.
            juce::AudioBuffer<float> block (2, 441);
            block.copyFrom (0, 0, l.data(), 256);
            block.copyFrom (1, 0, r.data(), 256);
            block.copyFrom (0, 256, l.data(), 185);
            block.copyFrom (1, 256, r.data(), 185);
            node.processAudio (block);
        }

        // Members are destroyed in reverse order, so the declaration order matters: the widgets
        // come after the parameters, node and queues they refer to and are gone before them.
        juce::OwnedArray<MidiParam> params;
        juce::OwnedArray<VQ_Slider> knobs;
        juce::OwnedArray<VQ_Button> buttons;
        juce::OwnedArray<VQ_TabButton> tabs;
        AudioNode node { "Out" };
        std::unique_ptr<AudioLevelIndicator> meter;
        LockFreeQueue::Ptr left, right;
        std::unique_ptr<Goniometer> scope;
        juce::ToggleButton toggleOn, toggleOff;
        juce::ComboBox combo, disabledCombo;
        juce::TextButton textButton;
        juce::Slider linear, rotary;
        double phase = 0.0;
    };
}

TEST (WidgetHarness, ShowsEveryWidgetInOneWindow)
{
    // Declared before the window, which does not own it, so the harness outlives the window even
    // when the ASSERT below leaves the test early.
    Harness harness;
    juce::DocumentWindow window ("Lumenara widgets", juce::Colours::black, 0);
    window.setUsingNativeTitleBar (false);
    // The true makes the window size itself to the harness's 640 x 390.
    window.setContentNonOwned (&harness, true);
    window.setTopLeftPosition (40, 40);
    window.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&harness] { return harness.isShowing(); }));

    // Pumping messages lets the timer run: the default 300 ms leaves room for about ten ticks of
    // 30 ms before the snapshot.
    const auto hold = juce::SystemStats::getEnvironmentVariable ("LUMENARA_WIDGETS_HOLD_MS", "300").getIntValue();
    pumpMessages (hold);

    const auto image = harness.createComponentSnapshot (harness.getLocalBounds());
    // More than half of the 640 x 390 pixels, that is over 124800, must have some opacity.
    EXPECT_GT (paintedPixels (image), harness.getWidth() * harness.getHeight() / 2);

    // An unset variable reads as an empty string, and then no file is written.
    if (const auto path = juce::SystemStats::getEnvironmentVariable ("LUMENARA_WIDGETS_PNG", {}); path.isNotEmpty())
    {
        juce::FileOutputStream out { juce::File (path) };
        // A FileOutputStream opens an existing file at its end. Going back to the start and
        // cutting the file there replaces an earlier picture instead of appending to it.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // Detaches the harness without deleting it, since the window was given it as non-owned
    // content.
    window.clearContentComponent();
}

} // namespace widgetHarnessWindowTest
