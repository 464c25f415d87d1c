/*
 * Turns mouse positions over a row of bars into band gains and draws the frame behind them.
 * Presses and drags both go to handleMouse(), which picks a bar from the horizontal position and
 * writes the height to that bar's parameter, so the bars themselves handle no input. bandAt() and
 * resized() share the same 4-pixel margin and have to be changed together.
 */
#include "GraphicEQUI.h"

#include "ui/style/StyleSheet.h"

GraphicEQUI::GraphicEQUI (GraphicEQProcessor* eq)
    : processor (eq)
{
    for (int band = 0; band < eq->getNumBands(); ++band)
        addAndMakeVisible (bars.add (new EQSlider (eq->getControlParameter (GraphicEQProcessor::firstBandIndex + band))));

    spectrumView.reset (eq->getSpectrumAnalyser().createFFTGraph());
    spectrumView->setFadeMultiple (0.0f);
    addAndMakeVisible (*spectrumView);   // over the bars; it lets the mouse through

    // The bars ignore the mouse; their events come here.
    addMouseListener (this, true);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);

    // Setting the size calls resized(), which uses the bars and the spectrum view, so it comes
    // after both exist.
    setSize (defaultWidth, defaultHeight);
}

GraphicEQUI::~GraphicEQUI()
{
    removeMouseListener (this);

    while (! bars.isEmpty())
        bars.removeLast();

    spectrumView.reset();
}

void GraphicEQUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    spectrumView->setBounds (4, 4, w - 8, h - 8);

    const auto column = (float) (w - 8) / (float) juce::jmax (1, bars.size());
    // Each left edge is computed from the unrounded column width, so rounding does not add up
    // along the row. With ten bars at width 450 a column is 44.2: bar 3 starts at 136 and is 44
    // wide.
    for (int band = 0; band < bars.size(); ++band)
        bars[band]->setBounds ((int) (4.0f + (float) band * column), 4, (int) column, h - 8);
}

int GraphicEQUI::bandAt (float x) const noexcept
{
    const auto n = bars.size();
    // With ten bars and width 450, x = 200 gives 196 / 442 x 10 = 4.43, hence bar 4. Points in the
    // margins or outside the editor go to the nearest end bar.
    const auto column = (int) ((x - 4.0f) / (float) juce::jmax (1, getWidth() - 8) * (float) n);
    return juce::jlimit (0, juce::jmax (0, n - 1), column);
}

void GraphicEQUI::handleMouse (const juce::MouseEvent& e)
{
    // bandAt() returns 0 even for an empty row, so this test has to come before the array is
    // indexed.
    if (bars.isEmpty())
        return;

    // The event may carry the coordinates of a child, so it is converted before use. At height
    // 150, y = 30 gives 0.8; a drag beyond the top or bottom holds at 1 or 0.
    const auto here = e.getEventRelativeTo (this).position;
    const auto value = juce::jlimit (0.0f, 1.0f, 1.0f - here.y / (float) juce::jmax (1, getHeight()));

    if (auto* p = bars[bandAt (here.x)]->getMidiParam())
        p->updateValue (value, true, 0.0);
}

void GraphicEQUI::mouseDown (const juce::MouseEvent& e)  { handleMouse (e); }
void GraphicEQUI::mouseDrag (const juce::MouseEvent& e)  { handleMouse (e); }

void GraphicEQUI::paint (juce::Graphics& g)
{
    refreshColors();

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto x = (float) getX();
    const auto base = findColour (StyleSheet::deepBackgroundColourId);

    g.setColour (base);
    g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 4.0f);

    // A frame lit from the top left, and inside it one lit from the bottom right.
    const auto light = base.withMultipliedBrightness (1.35f).withRotatedHue (x / 15000.0f);
    const auto dark = base.withMultipliedBrightness (0.75f).withRotatedHue ((x + w) / 15000.0f);

    g.setGradientFill (juce::ColourGradient (light, 0.2f * w, 0.2f * h, dark, 0.9f * w, 0.9f * h, true));
    g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (w - 3.0f, 0.0f), juce::jmax (h - 3.0f, 0.0f), 4.0f, 1.5f);
    // The strokes cover 0.75 to 2.25 and then 0 to 1.5 pixels from the edge, so this second one
    // paints over the outer half of the first.
    g.setGradientFill (juce::ColourGradient (dark, 0.2f * w, 0.2f * h, light, 0.9f * w, 0.9f * h, true));
    g.drawRoundedRectangle (0.75f, 0.75f, juce::jmax (w - 1.5f, 0.0f), juce::jmax (h - 1.5f, 0.0f), 4.0f, 1.5f);
}

juce::Component* GraphicEQProcessor::createNativeUI()
{
    // The caller receives a newly allocated component and has to delete it.
    return new GraphicEQUI (this);
}
