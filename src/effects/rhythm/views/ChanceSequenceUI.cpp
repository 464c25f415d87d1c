/*
 * Draws a sequencer's step chances as bars and writes them back from the mouse. A press or drag
 * goes through setProbability straight into the sequencer, and the next paint reads the value from
 * there. paintSteps keeps the background and the bars in a picture and renders it again when its
 * digest or the size changes; the measure line, the light overlay and the labels go over it on
 * each paint. A null sequencer is accepted: it shows zero chances and ignores the mouse.
 */
#include "ChanceSequenceUI.h"

#include "ui/style/ScreenLightOverlay.h"
#include "ui/style/StyleSheet.h"

ChanceSequenceUI::ChanceSequenceUI (ProbabilitySequencer* s)
    : sequencer (s)
{
    setOpaque (true);
    setRepaintsOnMouseActivity (true);
    startTimer (100);
}

void ChanceSequenceUI::setSequencer (ProbabilitySequencer* s)
{
    sequencer = s;
    repaint();
}

//==============================================================================
void ChanceSequenceUI::mouseDown (const juce::MouseEvent& e)
{
    setProbability (e);
}

void ChanceSequenceUI::mouseDrag (const juce::MouseEvent& e)
{
    setProbability (e);
    repaint();
}

// The place of x picks the step and the height of y its chance: a quarter of the way down gives 1
// - 0.25 = 0.75. A point beside the view is ignored, while one above or below it is clamped, so a
// drag past the top sets 1 and past the bottom 0.
void ChanceSequenceUI::setProbability (const juce::MouseEvent& e)
{
    const auto x = e.getPosition().x, y = e.getPosition().y;
    if (sequencer == nullptr || x < 0 || x > getWidth() || getWidth() <= 0 || getHeight() <= 0)
        return;

    // The right edge itself still belongs to the last step.
    const auto index = (int) (juce::jmin ((float) x / (float) getWidth(), 0.99f) * (float) ProbabilitySequencer::numSteps);
    sequencer->setProbability (index, juce::jlimit (0.0f, 1.0f, 1.0f - (float) y / (float) getHeight()));
}

//==============================================================================
void ChanceSequenceUI::paint (juce::Graphics& g)
{
    if (getWidth() < minimumWidth)
        return;

    refreshColors();

    const auto lightTheme = juce::LookAndFeel::getDefaultLookAndFeel().findColour (StyleSheet::seedColourId).getBrightness() >= 0.5f;
    const auto raised = findColour (StyleSheet::raisedPanelColourId);

    paintSteps (g, raised, lightTheme);
    paintMeasurePosition (g);
    screenLight.paint (g, *this, raised.interpolatedWith (juce::Colours::white, 0.33f), findColour (StyleSheet::panelColourId),
                       ScreenLightOverlay::Order::sheenOverEdges);
    paintLabels (g);
}

void ChanceSequenceUI::paintSteps (juce::Graphics& g, juce::Colour raised, bool lightTheme)
{
    const auto dark = raised.withBrightness (lightTheme ? 0.3f : 0.1f);
    const auto light = raised.withBrightness (lightTheme ? 0.45f : 0.25f);
    const auto fired = sequencer != nullptr ? sequencer->lastStep.load (std::memory_order_relaxed) : -1;

    // The gradients over the whole view cost more than the rest of the frame: they are drawn
    // into the kept picture only when what they show changed.
    stepsDigest.add (getWidth()).add (getHeight()).add (raised).add (lightTheme).add (fired)
               .add (findColour (StyleSheet::accentColourId));
    for (int i = 0; i < ProbabilitySequencer::numSteps; ++i)
        stepsDigest.add (sequencer != nullptr ? sequencer->getProbability (i) : 0.0f);

    if (stepsDigest.changed() || stepsPicture.getWidth() != getWidth() || stepsPicture.getHeight() != getHeight())
    {
        // An opaque picture is copied rather than blended on every paint.
        const auto opaque = light.isOpaque() && dark.isOpaque();
        // Clearing is skipped for RGB because the fill below covers the whole picture with opaque
        // colour; translucent colours blend with what is there and need a clear start.
        stepsPicture = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, getWidth(), getHeight(), ! opaque);
        juce::Graphics pg (stepsPicture);

        // Four beat-wide sections, each fading from light to dark.
        juce::ColourGradient background (light, 0.0f, 0.0f, dark, (float) getWidth(), 0.0f, false);
        // Pairs of nearly equal stops make a hard edge: dark is reached at 0.25 and light is back
        // at 0.2501.
        for (const auto& [stop, colour] : { std::pair { 0.25, dark }, std::pair { 0.2501, light }, std::pair { 0.5, dark },
                                           std::pair { 0.501, light }, std::pair { 0.75, dark }, std::pair { 0.7501, light } })
            background.addColour (stop, colour);
        pg.setGradientFill (background);
        pg.fillAll();

        paintBars (pg, light, lightTheme, fired);
    }

    g.drawImageAt (stepsPicture, 0, 0);
}

void ChanceSequenceUI::paintBars (juce::Graphics& g, juce::Colour light, bool lightTheme, int fired)
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    // The 8 pixels go to the side margins: with a start of 5 and a width of w - 2, the last bar
    // ends at W - 5.
    const auto w = (W - 8.0f) / (float) ProbabilitySequencer::numSteps;
    const auto barColour = light.withBrightness (lightTheme ? 0.3f : 0.6f);

    for (int i = 0; i < ProbabilitySequencer::numSteps; ++i)
    {
        const auto v = sequencer != nullptr ? sequencer->getProbability (i) : 0.0f;
        // With H = 100, a chance of 0.25 gives top 75 and a bar from 76 to 99. A chance of 0 is
        // held at top 97, which leaves a line one pixel high at 98.
        const auto top = juce::jmin ((1.0f - v) * H, H - 3.0f);
        const auto colour = i == fired ? findColour (StyleSheet::accentColourId) : barColour;
        const juce::Rectangle<float> bar ((float) i * w + 5.0f, top + 1.0f, w - 2.0f, juce::jmax (H - 2.0f - top, 1.0f));

        g.setGradientFill (juce::ColourGradient (colour.withMultipliedBrightness (0.85f), 0.0f, 0.0f,
                                                 colour.withMultipliedBrightness (0.33f), 0.0f, H, false));
        g.fillRect (bar);
        g.setGradientFill (juce::ColourGradient (colour.withMultipliedBrightness (1.05f), 0.0f, 0.0f,
                                                 colour.withMultipliedBrightness (0.75f), 0.0f, H, false));
        g.drawRect (bar, 1.0f);
    }
}

void ChanceSequenceUI::paintMeasurePosition (juce::Graphics& g)
{
    const auto position = sharedData->playHead.getPosition();
    const auto q = position.hasValue() ? position->getPpqPosition().orFallback (0.0) : 0.0;
    const auto beats = sharedData->playHead.getBeatsPerMeasure();
    // The fraction of the current measure gone by: position 9 with 4 beats per measure is 2.25
    // measures, so 0.25 and a line at a quarter of the width.
    const auto f = beats != 0 ? std::fmod (q / (double) beats, 1.0) : 0.0;
    const auto x = (int) (f * getWidth());

    g.setColour (findColour (StyleSheet::accentColourId));
    g.fillRect (x, 2, 1, getHeight() - 4);
}

void ChanceSequenceUI::paintLabels (juce::Graphics& g)
{
    const auto H = getHeight();
    g.setColour (findColour (StyleSheet::textColourId).withAlpha (0.6f));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.drawText ("Measure", 14, 5, 50, 12, juce::Justification::centredLeft, true);

    // "Chance" reads upwards along the left edge.
    g.saveState();
    // The quarter turn about (10, H) sends the right end of the text box to y = 17 and its rows to
    // x = 0 to 12. The word therefore ends just below the "Measure" line, whose box starts at x =
    // 14.
    g.addTransform (juce::AffineTransform::rotation (-1.57f, 10.0f, (float) H));
    g.drawText ("Chance", 5, H - 10, H - 12, 12, juce::Justification::centredRight, true);
    g.restoreState();
}
