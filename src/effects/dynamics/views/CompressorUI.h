#pragma once

#include "CompHistGraph.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "DynamicsCurveGraph.h"

#include "dsp/views/FilterBandControls.h"
#include "dsp/views/ParaFreqGraph.h"
#include "framework/views/AudioLevelIndicator.h"
#include "ui/style/VQ_Button.h"

#include <tuple>

/** The compressor's own editor (715 x 520). Around the scrolling level history it offers three
    views of the controls, chosen with the two view buttons at the bottom left:
    - history (both buttons off): the history fills the centre, with "Threshold", "Ratio",
      "Attack" and "Release" along its bottom;
    - response: a shorter history with the transfer curve over its level area, the knee and
      lookahead beside those knobs, and the mode ("Compress"/"Expand", "Down"/"Up") and
      detector ("Peak"/"Rms") buttons;
    - input: a shorter history with the detector's equaliser (graph and band strip), the
      trigger source, the audition switch and the stereo detection (left/right linked by
      "Stereo Link", or mid/side with the routing of each to the other).
    The input and output meters with "Pre" and "Post" stand at the edges, "Auto" make-up and
    "Mix" under the output. Below 715 x 520 it shows only the history with the curve over it.

    The chosen view is kept in the compressor's per-plugin settings ("viewRespOpts",
    "viewInOpts", "viewHistFull"). Mode and routing are plain settings of the compressor that
    the editor writes; it follows them (and every parameter) through the compressor's change
    messages, so a preset load shows at once.

    Message thread only; the compressor is not owned and must outlive the editor. */
class CompressorUI : public ColorShiftingComponent,
                     public juce::ChangeListener
{
public:
    static constexpr int defaultWidth = 715, defaultHeight = 520;

    explicit CompressorUI (CompressorProcessor* compressor);
    ~CompressorUI() override;

    /** Brings visibility, toggle states and texts in line with the compressor and the view
        buttons, then lays out and repaints. */
    void refreshUI();

    void paint (juce::Graphics&) override;
    void resized() override;
    /** The small layout: the history fills the editor with the curve over its level area. */
    void resized_mini();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    bool isMini() const noexcept { return getWidth() < defaultWidth || getHeight() < defaultHeight; }

    /** The knob of a parameter, or null for a parameter no view shows. */
    VQ_Slider* getKnob (int parameterIndex) const noexcept;

    CompHistGraph& getHistoryGraph() noexcept           { return historyGraph; }
    DynamicsCurveGraph& getResponseGraph() noexcept     { return *responseGraph; }
    AudioLevelIndicator& getInputMeter() noexcept       { return inMeter; }
    AudioLevelIndicator& getOutputMeter() noexcept      { return outMeter; }
    juce::DrawableButton& getResponseButton() noexcept  { return responseButton; }
    juce::DrawableButton& getInputButton() noexcept     { return inputButton; }
    juce::TextButton& getCompressButton() noexcept      { return compressButton; }
    juce::TextButton& getExpandButton() noexcept        { return expandButton; }
    juce::TextButton& getUpButton() noexcept            { return upButton; }
    juce::TextButton& getDownButton() noexcept          { return downButton; }
    juce::TextButton& getPeakButton() noexcept          { return peakButton; }
    juce::TextButton& getRmsButton() noexcept           { return rmsButton; }
    juce::TextButton& getStereoButton() noexcept        { return stereoButton; }
    juce::TextButton& getAuditionButton() noexcept      { return auditionButton; }
    juce::TextButton& getMidToMidButton() noexcept      { return midToMidButton; }
    juce::TextButton& getMidToSideButton() noexcept     { return midToSideButton; }
    juce::TextButton& getSideToMidButton() noexcept     { return sideToMidButton; }
    juce::TextButton& getSideToSideButton() noexcept    { return sideToSideButton; }
    juce::ComboBox& getTriggerBox() noexcept            { return triggerBox; }
    VQ_Button& getAutoReleaseButton() noexcept          { return autoReleaseButton; }
    VQ_Button& getAutoMakeupButton() noexcept           { return autoMakeupButton; }
    VQ_Button& getEQButton() noexcept                   { return eqButton; }
    ParaFreqGraph& getEQGraph() noexcept                { return eqGraph; }
    FilterBandControls& getEQBandControls() noexcept    { return eqBandControls; }

private:
    MidiParam& param (int index) const noexcept { return *processor->getControlParameter (index); }
    void addKnob (int parameterIndex);
    void setUpViewButton (juce::DrawableButton&, juce::DrawablePath& icon, std::pair<juce::Colour, juce::Colour> fills,
                          juce::Colour stroke, juce::Colour colour, juce::Colour onColour);
    void setVisibilities();
    void drawViewIcons();
    void layOutHistoryView();
    void layOutResponseView();
    void layOutInputView();
    void layOutKnobPairs (std::initializer_list<std::tuple<int, juce::Rectangle<int>, int>> knobs);
    void placeAutoRelease();
    void detectorEQChanged();

    /** What the editor shows of the compressor and its own view buttons. */
    struct Shown
    {
        bool response = false, input = false, midSide = false;
        int mode = -1;
        bool usePeak = false;
        int midCompBy = -1, sideCompBy = -1;
        bool audition = false, sidechain = false, autoRelease = false, autoMakeup = false;
        int focusedBand = -2;

        auto tied() const { return std::tie (response, input, midSide, mode, usePeak, midCompBy, sideCompBy, audition, sidechain,
                                             autoRelease, autoMakeup, focusedBand); }
        bool operator== (const Shown& other) const { return tied() == other.tied(); }
    };

    CompressorProcessor* processor;
    Shown shown;
    float shownThreshold = 0.0f;
    std::array<std::unique_ptr<VQ_Slider>, CompressorProcessor::enableEQIndex + 1> paramKnobs;
    std::unique_ptr<DynamicsCurveGraph> responseGraph;
    CompHistGraph historyGraph;
    AudioLevelIndicator inMeter, outMeter;
    juce::DrawableButton responseButton { "response", juce::DrawableButton::ImageFitted },
                         inputButton { "input", juce::DrawableButton::ImageFitted };
    std::array<juce::DrawablePath, 4> viewIcons;   // response off and on, input off and on
    // The icons drawn once per size: the buttons show these pictures rather than filling and
    // stroking the paths on every frame.
    std::array<juce::DrawableImage, 4> viewIconPictures;
    juce::Rectangle<float> viewIconArea;

    VQ_Button autoReleaseButton, eqButton, autoMakeupButton;
    juce::TextButton peakButton { "Peak" }, rmsButton { "Rms" };
    juce::TextButton compressButton { "Compress" }, expandButton { "Expand" }, upButton { "Up" }, downButton { "Down" };
    juce::TextButton midToMidButton { "M" }, midToSideButton { "S" }, sideToMidButton { "M" }, sideToSideButton { "S" };
    juce::TextButton stereoButton, auditionButton { "audition" };
    juce::ComboBox triggerBox;
    ParaFreqGraph eqGraph;
    FilterBandControls eqBandControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorUI)
};
