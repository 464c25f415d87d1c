#include "WaveGeneratorGraph.h"

#include "ModPainting.h"
#include "ui/style/StyleSheet.h"

#include <cmath>

namespace
{

    // Each drawn point stands for this many samples of the generator's motion.
    constexpr float samplesPerPoint = 100.0f;

    // Narrower than this a graph has no room for a curve.
    constexpr int narrowestGraph = 19;
}

WaveGeneratorGraph::WaveGeneratorGraph (WaveGenerator::Ptr generatorToShow)
    : XY_Graph (nullptr, -1, -1)
{
    setWaveGenerator (std::move (generatorToShow));

    addChildComponent (waveCombo);
    // At once, not by a change message: a pick must reach the generator before any older news
    // of its wave type comes back to the combo.
    waveCombo.onChange = [this] { applyPickedWaveType(); };
    updateComboSelection();

    waveCombo.setVisible (true);
    waveCombo.setVisible (false);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setOpaque (true);
}

WaveGeneratorGraph::~WaveGeneratorGraph()
{
    waveCombo.onChange = nullptr;

    if (generator != nullptr)
        generator->removeChangeListener (this);
}

void WaveGeneratorGraph::setWaveGenerator (WaveGenerator::Ptr newGenerator)
{
    if (generator != nullptr)
        generator->removeChangeListener (this);

    generator = std::move (newGenerator);

    if (generator != nullptr)
        generator->addChangeListener (this);

    updateComboSelection();
}

void WaveGeneratorGraph::refreshUI()
{
    updateComboSelection();
}

void WaveGeneratorGraph::updateComboSelection()
{
    if (generator == nullptr || generator->waveType.load() == waveCombo.getWaveType())
        return;

    // Not broadcast: the generator already has this type, and a late echo of it would undo a
    // type chosen meanwhile.
    waveCombo.setWaveType (generator->waveType.load());
    waveCombo.repaint();
}

void WaveGeneratorGraph::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A new table or wave type: the picture changes with it.
    updateComboSelection();
    repaint();
}

void WaveGeneratorGraph::applyPickedWaveType()
{
    const auto type = waveCombo.getWaveType();
    if (generator != nullptr && WaveGenerator::isValidWaveType (type))
    {
        generator->waveType = type;
        generator->triggerRefresh();
    }
}

//==============================================================================
void WaveGeneratorGraph::mouseEnter (const juce::MouseEvent&)
{
    waveCombo.setVisible (true);
}

void WaveGeneratorGraph::mouseExit (const juce::MouseEvent&)
{
    if (! isMouseOver (true))
        waveCombo.setVisible (false);
}

void WaveGeneratorGraph::resized()
{
    if (getWidth() < 11 || getHeight() < 11)
        return;

    XY_Graph::resized();
    numPoints = getWidth();
    waveCombo.setBounds (getWidth() - 32, 2, 30, 17);
}

//==============================================================================
void WaveGeneratorGraph::addGraphState (FrameDigest& d)
{
    // The window follows the running phase; a new table is announced by a change message.
    if (generator != nullptr)
        d.add (generator->currentAngle.load()).add (generator->actualAngleDelta.load()).add (generator->waveType.load());
}

void WaveGeneratorGraph::refreshGraph()
{
    refreshColors();

    if (generator == nullptr || numPoints < 2 || getWidth() <= narrowestGraph)
        return;

    const auto twoPi = juce::MathConstants<float>::twoPi;
    const auto span = generator->actualAngleDelta.load() * samplesPerPoint * (float) numPoints;
    const auto start = generator->currentAngle.load() - span / 2.0f;
    const auto scale = getYParam() != nullptr ? getYParam()->getParamValueProp() : 1.0f;

    juce::Path curve;
    for (int i = 0; i < numPoints; ++i)
    {
        auto angle = std::fmod (start + span * (float) i / (float) (numPoints - 1), twoPi);
        if (angle < 0.0f)
            angle += twoPi;

        // The tables already carry the skew warp; it is not applied again here.
        const auto y = -generator->getValueAt (angle) * scale;

        if (i == 0)
            curve.startNewSubPath (0.0f, y);
        else
            curve.lineTo ((float) i, y);
    }

    const auto range = generator->offset.load() == 1.0f ? juce::Range<float> (-1.2f, 0.2f)
                                                        : juce::Range<float> (-1.2f, 1.2f);

    juce::Graphics g (graphImage);
    paintAsGraph (g, *this, curve, range);

    // The half before the running phase fades in toward the accent, the half after fades out.
    const auto w = (float) getWidth();
    juce::ColourGradient gradient (juce::Colours::transparentBlack, 0.0f, 0.0f,
                                   juce::Colours::transparentBlack, w, 0.0f, false);
    gradient.addColour (0.5, findColour (StyleSheet::accentColourId));
    gradient.addColour (0.501, juce::Colours::black.withAlpha (0.75f));
    g.setGradientFill (gradient);
    g.strokePath (curve, juce::PathStrokeType (1.75f));
}

juce::AffineTransform WaveGeneratorGraph::paintAsGraph (juce::Graphics& g, juce::Component& component, juce::Path& path,
                                                        juce::Range<float> verticalRange)
{
    const auto w = (float) component.getWidth(), h = (float) component.getHeight();
    if (component.getWidth() <= narrowestGraph || path.getBounds().getWidth() <= 0.0f)
        return {};

    const auto background = component.findColour (StyleSheet::deepBackgroundColourId);
    g.setColour (background);
    g.fillRect (component.getLocalBounds());

    const auto curve = path;

    // Two empty sub-paths make the fit cover the whole vertical range, whatever the curve spans.
    path.startNewSubPath (0.0f, verticalRange.getStart());
    path.startNewSubPath (0.0f, verticalRange.getEnd());

    const auto fit = path.getTransformToScaleToFit ({ 4.0f, 8.0f, w - 8.0f, h - 16.0f }, false, juce::Justification::centred);
    path.applyTransform (fit);

    // The area between the curve and its zero line.
    auto zeroX = 0.0f, zeroLine = 0.0f;
    fit.transformPoint (zeroX, zeroLine);
    zeroLine = juce::jlimit (0.0f, h, zeroLine);

    const auto bounds = path.getBounds();
    juce::Path area;
    area.startNewSubPath (bounds.getX(), zeroLine);
    for (juce::Path::Iterator it (curve); it.next();)
    {
        auto x = it.x1, y = it.y1;
        fit.transformPoint (x, y);
        area.lineTo (x, y);
    }
    area.lineTo (bounds.getRight(), zeroLine);
    area.closeSubPath();

    ModPainting::paintCurveAndArea (g, path, area, zeroLine, background, w, h);

    return fit;
}
