#pragma once

#include "CurveGraph.h"
#include "HistoryGraph.h"

#include "dsp/views/LimiterControl.h"
#include "framework/views/AudioLevelIndicator.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/StaticLayer.h"
#include "ui/style/VQ_Button.h"
#include "ui/style/VQ_Slider.h"

#include <vector>

/** Moravelle's editor (700 × 450). The transfer-curve editor sits on the level history, its
    level axis lined up with the history's scale; above them a spectrum strip of the input in
    which the two crossovers are dragged (between them the band the curve shapes); at the right
    the "In" and "Out" meters with their gain faders, the "AutoMakeup" switch, "Mix" and the
    limiter panel; a switch that mutes everything outside the band; and two panels the user can
    drag about, "Controls" ("Drive", "Attack", "Release", "Smooth") and "Morph" (the two curve
    banks and their blend). Below 700 × 400 only the history and the curve show.

    The bank buttons and the morph switch are preset properties of the processor, so they
    travel with presets; the panels' places last as long as the editor.

    Owns everything it shows; the processor outlives it. Message thread only; the band-only
    switch is a flag of the processor that the audio thread reads. */
class MoravelleUI : public ColorShiftingComponent,
                    public juce::ChangeListener
{
public:
    /** A floating panel with a header, dragged about by its background. */
    class FloatingPanel : public ColorShiftingComponent
    {
    public:
        explicit FloatingPanel (const juce::String& title);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;

    private:
        juce::String title;
        juce::ComponentDragger dragger;
        StaticLayer ground;
    };

    /** "Controls": the detector's four knobs in a row. */
    class ControlContainer : public FloatingPanel
    {
    public:
        explicit ControlContainer (MoravelleAP* processor);
        void resized() override;

        juce::OwnedArray<VQ_Slider> knobs;
    };

    /** "Morph": the morph switch, the "Morph" knob and the bank buttons "A" and "B". */
    class MorphContainer : public FloatingPanel,
                           public juce::ChangeBroadcaster
    {
    public:
        explicit MorphContainer (MoravelleAP* processor);
        void resized() override;

        /** 0 while "A" is on, else 1. */
        int getSelectedBank() const noexcept { return aButton.getToggleState() ? 0 : 1; }

        /** Brings the switch and the buttons in line with the processor's preset properties. */
        void refreshFromProcessor();

        VQ_Slider morphKnob;
        juce::TextButton aButton { "A" }, bButton { "B" };
        juce::DrawableButton morphSwitch { "enabled", juce::DrawableButton::ImageFitted };

    private:
        void chooseBank (bool b);
        void showMorphState (bool on);

        MoravelleAP* processor;
    };

    /** The spectrum of the input with the band between the two crossovers; dragging an edge
        moves that crossover, dragging between them moves the band across or (up and down)
        narrows and widens it. */
    class FFTBand : public SyncRepaintComponent
    {
    public:
        explicit FFTBand (MoravelleAP* processor);

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

    private:
        MidiParam& lo() const noexcept { return *processor->getControlParameter (MoravelleAP::loCrossoverIndex); }
        MidiParam& hi() const noexcept { return *processor->getControlParameter (MoravelleAP::hiCrossoverIndex); }

        MoravelleAP* processor;
        juce::Array<float> spectrum;
        std::vector<juce::PixelARGB> spectrumColours, columns;   // per column: the spectrum; the ground under the kept layer
        StaticLayer over;            // shade, grid, band and shine
        juce::Image frame;           // what a paint shows
        float loAtStart = 0.0f, hiAtStart = 1.0f;
        bool gesturing = false;
    };

    explicit MoravelleUI (MoravelleAP* processor);
    ~MoravelleUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Brings the switches, the detector state and the bank choice in line with the processor. */
    void refreshUI();

    CurveGraph& getCurveGraph() noexcept            { return curveGraph; }
    HistoryGraph& getHistoryGraph() noexcept        { return historyGraph; }
    FFTBand& getSpectrumStrip() noexcept            { return spectrumStrip; }
    ControlContainer& getControlsPanel() noexcept   { return controls; }
    MorphContainer& getMorphPanel() noexcept        { return morph; }
    AudioLevelIndicator& getInMeter() noexcept      { return inMeter; }
    AudioLevelIndicator& getOutMeter() noexcept     { return outMeter; }
    VQ_Button& getAutoMakeupButton() noexcept       { return autoMakeup; }
    juce::DrawableButton& getBandOnlyButton() noexcept { return bandOnlyButton; }
    LimiterControl& getLimiterPanel() noexcept      { return limiterPanel; }
    VQ_Slider& getMixKnob() noexcept                { return mixKnob; }

private:
    void showChosenBank();

    MoravelleAP* processor;
    CurveGraph curveGraph;
    HistoryGraph historyGraph;
    AudioLevelIndicator inMeter, outMeter;
    VQ_Button autoMakeup;
    juce::DrawableButton bandOnlyButton { "audition", juce::DrawableButton::ImageFitted };
    juce::DrawablePath speakerOff, speakerOn;
    LimiterControl limiterPanel;
    ControlContainer controls;
    MorphContainer morph;
    FFTBand spectrumStrip;
    VQ_Slider mixKnob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoravelleUI)
};
