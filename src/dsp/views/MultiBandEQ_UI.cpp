/*
 * Creates the spectrum view and the band knobs in the constructor, places them by fractions of the
 * editor's size in resized, and in paint draws only the ground beneath them, since JUCE paints
 * children after their parent. Each knob receives its equaliser parameter when it is built, so
 * nothing here copies values between the two.
 */
#include "MultiBandEQ_UI.h"

#include "ui/style/ScreenLight.h"
#include "ui/style/StyleSheet.h"

MultiBandEQ_UI::MultiBandEQ_UI (MultiBandEQProcessor* eq)
    : processor (eq)
{
    // Relies on the gain parameters standing next to each other in band order: band 2 takes
    // lowIndex + 2.
    for (int band = 0; band < MultiBandEQProcessor::numBands; ++band)
        bandKnobs[(size_t) band] = std::make_unique<VQ_Slider> (eq->getControlParameter (MultiBandEQProcessor::lowIndex + band));

    setName ("MultiBand EQ");
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    spectrumView.reset (eq->getSpectrumAnalyser().createFFTGraph());
    addAndMakeVisible (*spectrumView);

    for (auto& knob : bandKnobs)
        addAndMakeVisible (*knob);

    // Comes last because setSize calls resized, which dereferences the spectrum view and every
    // knob.
    setSize (defaultWidth, defaultHeight);
}

MultiBandEQ_UI::~MultiBandEQ_UI()
{
    spectrumView.reset();
}

void MultiBandEQ_UI::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    spectrumView->setBounds (0, 0, getWidth(), (int) (0.58f * h));

    // A quarter of the width per band fills the row only with four bands. At 450 x 250 the
    // spectrum is 145 high and the knobs start at 150, each 112.5 x 100 before rounding.
    for (int band = 0; band < MultiBandEQProcessor::numBands; ++band)
        bandKnobs[(size_t) band]->setBounds (juce::Rectangle<float> (0.25f * w * (float) band, 0.6f * h, 0.25f * w, 0.4f * h).toNearestInt());
}

void MultiBandEQ_UI::paint (juce::Graphics& g)
{
    refreshColors();

    // A lit panel behind and around the spectrum, lit from where the view stands on the screen.
    auto& view = *spectrumView;
    g.setColour (view.findColour (StyleSheet::deepBackgroundColourId));
    g.fillRect (view.getBounds());

    sheen.paintCached (g, view, view.findColour (StyleSheet::raisedPanelColourId).interpolatedWith (juce::Colours::white, 0.33f),
                       { getWidth(), getHeight() });
    ScreenLight::paintEdges (g, view, view.findColour (StyleSheet::panelColourId));
}

juce::Component* MultiBandEQProcessor::createNativeUI()
{
    return new MultiBandEQ_UI (this);
}
