#pragma once

#include "MidiMonitorView.h"
#include "framework/MidiParam.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The small editor of one parameter, opened from a control's parameter menu: a two-thumb
    slider narrows the parameter's usable range within its maximum range, and the "learn"
    button adds the message picked in the MIDI monitor as a trigger of the parameter, listed
    beside it (a click on a listed controller marks it the fine half of a 14-bit pair).

    It holds its parameter weakly: the window may outlive the processor, and then the editor
    only stops acting. Message thread only. */
class ParameterEditor : public juce::Component
{
public:
    explicit ParameterEditor (MidiParam* param);
    ~ParameterEditor() override;

    /** Opens an editor for the parameter in a dialog titled "Parameter" over the screen.
        Needs a display. */
    static void showFor (MidiParam& param);

    /** The learned triggers of the parameter, fine halves in green. */
    class MidiMapUI : public juce::Component
    {
    public:
        explicit MidiMapUI (MidiParam* param) : learner (param) {}

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

        static constexpr int rowHeight = 22;

    private:
        juce::WeakReference<MidiParam> learner;
    };

    void paint (juce::Graphics&) override {}
    void resized() override;

    juce::Slider& getRangeSlider() noexcept     { return rangeSlider; }
    juce::TextButton& getLearnButton() noexcept { return learnButton; }
    MidiMonitorView& getMonitor() noexcept      { return monitor; }
    MidiMapUI& getMapView() noexcept            { return mapView; }

private:
    void rangeChanged();
    void learnSelected();

    juce::WeakReference<MidiParam> param;
    juce::Slider rangeSlider;
    juce::TextButton learnButton { "learn" };
    MidiMonitorView monitor;
    MidiMapUI mapView;
    bool userDragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterEditor)
};
