#pragma once

#include "dsp/OmbrelEQAP.h"

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_ComboBox.h"
#include "ui/style/VQ_IconComboBox.h"
#include "ui/style/VQ_Slider.h"

#include <tuple>

/** The strip of controls of the band a parametric equaliser is editing (its focusedBand), in
    the band's colour: on/off, shape, slope, "Freq", "Gain" (shelves and peaks only) and "Q"
    knobs, "L" and "R" switches for the channels it filters, and "X", which takes the band out
    of use. With no band being edited the strip is grey and its controls change nothing.

    The parametric editor shows one on its own equaliser, the compressor's editor one on its
    detector equaliser; the owner calls refreshUI() whenever the equaliser announces a change.

    Message thread only. The equaliser is not owned and must outlive the strip. */
class FilterBandControls : public ColorShiftingComponent,
                           public juce::ChangeListener
{
public:
    explicit FilterBandControls (OmbrelEQAP* eq);
    ~FilterBandControls() override;

    /** Shows the edited band: binds the knobs to its parameters, colours the strip and sets
        the switches and boxes. Showing changes nothing in the band. */
    void refreshUI();

    void paint (juce::Graphics&) override;
    void resized() override;
    /** The owner refreshes the strip; the strip listens only so that it is told. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    VQ_Slider& getFreqSlider() noexcept             { return freqSlider; }
    VQ_Slider& getGainSlider() noexcept             { return gainSlider; }
    VQ_Slider& getQSlider() noexcept                { return qSlider; }
    juce::DrawableButton& getEnableButton() noexcept { return enableButton; }
    VQ_ComboBox& getOrderBox() noexcept             { return orderBox; }
    VQ_IconComboBox& getShapeBox() noexcept         { return shapeBox; }
    juce::TextButton& getLeftButton() noexcept      { return leftButton; }
    juce::TextButton& getRightButton() noexcept     { return rightButton; }
    juce::TextButton& getRemoveButton() noexcept    { return removeButton; }

private:
    /** What the strip shows, to tell whether a refresh changes anything. */
    struct Shown
    {
        int band = -2;
        bool enabled = false, left = false, right = false;
        int shape = 0, order = 0;
        bool gainShown = false;

        auto tied() const { return std::tie (band, enabled, left, right, shape, order, gainShown); }
        bool operator== (const Shown& other) const { return tied() == other.tied(); }
    };

    /** The edited band, or null. */
    FilterBand* editedBand() const noexcept;
    void recomputeResponses();

    OmbrelEQAP* processor;
    VQ_Slider freqSlider, gainSlider, qSlider;
    juce::DrawableButton enableButton { "enable", juce::DrawableButton::ImageFitted };
    VQ_ComboBox orderBox { "order" };
    VQ_IconComboBox shapeBox { "shape" };
    juce::TextButton leftButton { "L" }, rightButton { "R" }, removeButton { "X" };
    Shown shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterBandControls)
};
