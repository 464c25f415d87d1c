#pragma once

#include "StaticLayer.h"
#include "framework/MidiParam.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VQ_Slider;

/** The text under a knob, over a bar or above a fader. At rest it shows the control's name;
    for a second after each change of the parameter's value (half a second when the mouse
    enters the control) it shows the value, formatted from the parameter's units, prefix,
    quantisation and value names. It draws itself after the shape of its slider: centred under
    a knob, rotated along a vertical bar, fitted into a horizontal bar, and as a compact
    name-over-value block on very small knobs.

    Owned by its slider, which it never outlives; message thread only. */
class NameAndValueLabel : public juce::Label,
                          private juce::Timer,
                          private juce::ChangeListener
{
public:
    NameAndValueLabel (VQ_Slider* slider, const juce::String& name);
    ~NameAndValueLabel() override;

    /** The text shown while no value is shown. */
    void setName (const juce::String& newName) override;
    const juce::String& getRestingText() const noexcept { return name; }

    /** Follows the value of the slider's bound parameter (none when it has none). */
    void refreshSliderLink (VQ_Slider* s);

    /** The value of the slider's parameter as text; empty without a parameter. */
    juce::String getCurrentValueString();

    /** Shows the value for half a second, as a mouse entry on the slider does. */
    void showValue();
    bool isShowingValue() const noexcept { return isTimerRunning(); }

    void paint (juce::Graphics&) override;

    /** The height the label takes over a vertical fader of a width: one line, or two when
        the resting text is a name of several words too wide for one line. */
    int heightOverFader (int faderWidth) const;

private:
    /** Text over a fader or inside a bar: one line in a font small enough to fit, or the words
        on two lines where the height allows. */
    void paintFitted (juce::Graphics&, const juce::String& text);
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paintAsLabel (juce::Graphics&, juce::Colour);
    /** The text in the shape its slider asks for, in colour c. */
    void paintText (juce::Graphics&, juce::Colour c, const juce::String& text);
    /** A knob too small for a label beside it, whose label shows name over value. */
    bool isCompactKnob() const;

    VQ_Slider* slider;
    juce::String name;
    float lastValue = -1.0f;
    juce::WeakReference<MidiParam> param;
    StaticLayer picture;
    std::uint64_t lastShown = 0;   // what the last frame showed, as a digest

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameAndValueLabel)
};

/** The value text of a parameter, as its label shows it. `proportion` is the parameter's
    plain value mapped to 0..1 through its range, which picks a value name. */
juce::String formatParameterValue (const MidiParam& param, float proportion);
