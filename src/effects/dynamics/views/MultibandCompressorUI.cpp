/*
 * Shows and edits band thresholds as horizontal bars, with a few knobs beside them. A press picks
 * one threshold parameter and keeps it in dragged until the release, so the drag between them
 * writes to that parameter alone. Painting reads the parameters afresh each time, and the timer's
 * repaints therefore also show changes made elsewhere. The hit test and the drawing work out their
 * rows separately and agree only at the panel height the editor sets.
 */
#include "MultibandCompressorUI.h"

#include "effects/dynamics/MBandCompressorProcessor.h"
#include "ui/style/StyleSheet.h"

BandedAudioLevelIndicators::BandedAudioLevelIndicators (MBandCompressorProcessor* p)
    : processor (p)
{
    startTimer (50);
}

BandedAudioLevelIndicators::~BandedAudioLevelIndicators()
{
    stopTimer();
}

int BandedAudioLevelIndicators::thresholdIndexOf (int band) const noexcept
{
    // Three parameters come first and the rest are split evenly among three bands. Were there 18,
    // n would be 5 and the thresholds would sit at 3, 8 and 13, each followed by its ratio.
    const auto n = (processor->getNumParams() - 3) / 3;
    return 3 + band * n;
}

int BandedAudioLevelIndicators::ratioIndexOf (int band) const noexcept
{
    return thresholdIndexOf (band) + 1;
}

int BandedAudioLevelIndicators::bandAt (int y) const noexcept
{
    // The minimum of 1 avoids a division by zero in a panel under three pixels high. At height 120
    // a row is 40: y = 50 gives row 1, while y = 130 gives 3 and is limited to 2, the low band.
    const auto rowHeight = juce::jmax (1, getHeight() / 3);
    const auto row = juce::jlimit (0, 2, (int) std::floor ((double) y / rowHeight));
    return 2 - row;   // the top row is the high band
}

void BandedAudioLevelIndicators::mouseDown (const juce::MouseEvent& e)
{
    // The band is chosen here and not again during the drag, so crossing into another row keeps
    // moving the first one.
    dragged = processor->getControlParameter (thresholdIndexOf (bandAt (e.y)));
    if (dragged != nullptr)
        dragged->beginChangeGesture();
    // The press itself already sets the value, without waiting for a movement.
    mouseDrag (e);
}

void BandedAudioLevelIndicators::mouseDrag (const juce::MouseEvent& e)
{
    if (dragged != nullptr && getWidth() > 0)
        dragged->updateValue (juce::jlimit (0.0f, 1.0f, (float) e.x / (float) getWidth()), true, 0.0);
}

void BandedAudioLevelIndicators::mouseUp (const juce::MouseEvent&)
{
    if (dragged != nullptr)
        dragged->endChangeGesture();
    // Cleared so that the gesture is ended once and the next press starts from nothing.
    dragged = nullptr;
}

void BandedAudioLevelIndicators::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto raised = findColour (StyleSheet::raisedPanelColourId);
    const auto deep = findColour (StyleSheet::deepBackgroundColourId);

    g.setGradientFill (juce::ColourGradient (raised, 0.0f, 0.0f, findColour (StyleSheet::backgroundColourId), w, 0.0f, false));
    g.fillAll();

    // Rows from the top: high, middle, low band. A bar starts at the threshold's share of the
    // width, where a drag puts it; its gradient reaches further right the higher the ratio.
    for (int row = 0; row < 3; ++row)
    {
        const auto band = 2 - row;
        const auto* threshold = processor->getControlParameter (thresholdIndexOf (band));
        const auto* ratio = processor->getControlParameter (ratioIndexOf (band));
        const auto t = threshold != nullptr ? threshold->getValue() : 0.0f;
        const auto r = ratio != nullptr ? ratio->getValue() : 0.0f;
        // The bar fills what lies right of the threshold: at t = 0.25 and w = 160 it is 120 long
        // and starts at 40.
        const auto length = (1.0f - t) * w;

        // The fixed pitch of 40 matches bandAt only while the panel is 120 high, as
        // MBandCompressorUI::resized makes it.
        const juce::Rectangle<float> bar (w - length, 5.0f + 40.0f * (float) row, length, 30.0f);
        // The gradient ends at w + 1 for a ratio value of 0 and one pixel past the bar's start for
        // 1; the added pixel keeps its two points from coinciding.
        g.setGradientFill (juce::ColourGradient (raised, w - length, 0.0f, deep, w + 1.0f - length * r, 0.0f, false));
        g.fillRect (bar);
        g.setColour (raised);
        g.drawRect (bar, 1.0f);
    }

    g.setColour (findColour (StyleSheet::textColourId));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h - 1.0f), 1.0f);
}

//==============================================================================
MBandCompressorUI::MBandCompressorUI (MBandCompressorProcessor* p)
    : processor (p),
      bands (p)
{
    addAndMakeVisible (bands);

    // The knobs are made before setSize, because the layout it triggers places those already in
    // the array.
    for (auto index : knobParameters)
        addAndMakeVisible (knobs.add (new VQ_Slider (processor->getControlParameter (index))));

    // The smallest size that shows every row and knob; a window may make it larger.
    setSize (300, 150);
}

void MBandCompressorUI::resized()
{
    // Same start and pitch as the panel's rows, so the knobs at y = 20, 60 and 100 line up with
    // them.
    for (int i = 0; i < knobs.size(); ++i)
        knobs[i]->setBounds (10, 20 + 40 * i, 35, 35);

    bands.setBounds (50, 20, getWidth() - 140, 120);
}

void MBandCompressorUI::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    g.fillAll (findColour (StyleSheet::backgroundColourId));
    g.setColour (findColour (StyleSheet::textColourId));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.drawText ("slope", w - 100, 10, 70, 17, juce::Justification::centred, false);
    g.drawText ("thres", w - 70, 10, 70, 17, juce::Justification::centred, false);
}

juce::Component* MBandCompressorProcessor::createNativeUI()
{
    return new MBandCompressorUI (this);
}
