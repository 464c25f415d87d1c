/*
 * Draws the frequency response of one SweptFilter over its live spectrum, with two selectors for
 * shape and slope and a point that drags frequency and resonance. The filter holds the state: a
 * choice in a box goes to the filter, and refreshUI then reads both boxes back from it, as it does
 * when the filter's broadcaster reports a change. attachTo and detach form a pair around
 * everything that depends on the filter, and setFilter runs them in that order to swap it. The
 * filter may be null. refreshGraph renders into an image and redraws it only when its inputs
 * differ.
 */
#include "FilterGraph.h"

#include "ui/style/StyleSheet.h"

namespace
{
    // The slopes, as dB per octave of the stage count each item stands for.
    constexpr std::pair<const char*, int> slopes[] { { "12", 1 }, { "24", 2 }, { "48", 4 }, { "96", 8 } };

    // Shapes 1 (low-pass) to 7 (peak); shape 8 is a second peak with no icon of its own.
    constexpr juce::DrawablePath StyleSheet::* shapeIcons[] {
        &StyleSheet::lowPassIcon, &StyleSheet::highPassIcon, &StyleSheet::bandPassIcon, &StyleSheet::notchIcon,
        &StyleSheet::lowShelfIcon, &StyleSheet::highShelfIcon, &StyleSheet::peakIcon
    };

}

FilterGraph::FilterGraph (SweptFilter* f)
    : XY_Graph (f != nullptr ? f->getSwitchingProcessor() : nullptr, -1, -1)
{
    setWantsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    keepsPicture = true;

    for (const auto& [text, stages] : slopes)
        orderBox.addItem (text, stages);

    // Item ids are stage counts, so id 1 is the 12 dB slope, and orderChosen can hand the selected
    // id straight to the filter.
    orderBox.setSelectedId (1, juce::dontSendNotification);
    orderBox.onChange = [this] { orderChosen(); };

    // Under another look and feel the cast gives null and the items get empty paths, but their ids
    // still run from 1 to 7.
    auto* style = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    for (int i = 0; i < (int) std::size (shapeIcons); ++i)
        shapeBox.addIconItem (style != nullptr ? style->*shapeIcons[i] : juce::DrawablePath(), i + 1);

    shapeBox.onChange = [this] { shapeChosen(); };

    // Both boxes start hidden; mouseEnter fades them in when fadeOnHover is set.
    addChildComponent (orderBox);
    addChildComponent (shapeBox);

    attachTo (f);
}

FilterGraph::~FilterGraph()
{
    // Takes this listener off the filter's broadcaster, which would otherwise keep calling a
    // destroyed graph. The filter must therefore still exist here.
    detach();
}

void FilterGraph::attachTo (SweptFilter* f)
{
    filter = f;

    if (filter == nullptr)
        return;

    // The point drags the frequency across and the resonance up.
    if (auto* processor = filter->getSwitchingProcessor())
        linkXY (processor, -1, -1);

    linkXY (filter->getFrequencyParam(), filter->getResonanceParam());

    analyser = ViewFeed<FFTProcessor>::Attachment (filter->getAnalyserFeed());
    spectrumView = std::make_unique<FFTGraphView> (analyser.get());
    addAndMakeVisible (*spectrumView, 0);   // under the selectors
    filter->getChangeBroadcaster().addChangeListener (this);
    // A new view has no bounds yet, and the component's own size need not change to give it some.
    resized();
}

void FilterGraph::detach()
{
    if (filter != nullptr)
        filter->getChangeBroadcaster().removeChangeListener (this);

    // The view was built on the analyser's raw pointer, so it has to go first.
    spectrumView.reset();
    analyser.reset();
    filter = nullptr;
}

void FilterGraph::setFilter (SweptFilter* f)
{
    if (f == filter)
        return;

    detach();
    attachTo (f);

    // attachTo returns early on null and would leave the point linked to the old filter's
    // parameters.
    if (f == nullptr)
        linkXY (nullptr, nullptr);

    refreshUI();
    repaint();
}

//==============================================================================
void FilterGraph::refreshUI()
{
    if (filter == nullptr)
        return;

    // The boxes only show the model here; a choice of the user's is what changes the filter.
    // (Shape 8 has no item: the box shows none and the filter keeps its shape.)
    shapeBox.setSelectedId (filter->getFilterBand().filterType.load(), juce::dontSendNotification);
    shapeBox.repaint();
    orderBox.setSelectedId (filter->getFilterBand().order.load(), juce::dontSendNotification);

    const auto on = filter->isSwitchedOn();
    if (spectrumView != nullptr)
        spectrumView->setEnabled (on);

    if (on)
        repaint();
}

void FilterGraph::shapeChosen()
{
    // Id 0 means that no item is selected, which is no shape to pass on.
    if (filter != nullptr && shapeBox.getSelectedId() != 0)
        filter->setFilterType (shapeBox.getSelectedId());

    // Read back even when nothing was set, so the box shows what the filter really holds.
    refreshUI();
}

void FilterGraph::orderChosen()
{
    if (filter != nullptr && orderBox.getSelectedId() != 0)
        filter->setFilterOrder (orderBox.getSelectedId());

    refreshUI();
}

void FilterGraph::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshUI();
}

//==============================================================================
void FilterGraph::addGraphState (FrameDigest& d)
{
    // The response is worked out again only when the band has changed.
    d.add (filter != nullptr && filter->getFilterBand().responseDirty.load());
}

void FilterGraph::refreshGraph()
{
    if (filter == nullptr)
        return;

    refreshColors();

    filter->refreshResponseCurve (getWidth());
    shownResponse = filter->getFreqResponse();

    // At least 6 dB of boost and of cut stay in view, and at most 24 dB of cut.
    const auto curve = shownResponse.getBounds();
    const auto top = juce::jmin (curve.getY(), -6.0f);
    const auto bottom = juce::jlimit (6.0f, 24.0f, curve.getBottom());
    // Boost lies at negative y. A curve from -12 to 40 gives top -12, bottom 24 and a height of
    // 36; a flat one gives -6 to 6.
    const juce::Rectangle<float> window (curve.getX(), top, curve.getWidth(), bottom - top);

    auto& image = graphImage;
    const auto area = image.getBounds().toFloat();
    const auto toImage = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                             .getTransformToFit (window, area.reduced (4.0f));

    if (! isEnabled() || getWidth() < 20 || curve.getWidth() <= 0.0f)
        return;

    const auto background = findColour (StyleSheet::deepBackgroundColourId);

    // The curve and colours drawn last time still stand: nothing to draw.
    pictureState.add (greyings).add (image.getWidth()).add (image.getHeight()).add (background);
    for (juce::Path::Iterator it (shownResponse); it.next();)
        pictureState.add ((int) it.elementType).add (it.x1).add (it.y1);
    // Whatever else the drawing below comes to depend on must be added before this test, or a
    // change in it would leave the old picture standing.
    if (! pictureState.changed())
        return;

    pictureChanged();

    juce::Graphics g (image);
    g.fillAll (background);

    // Half a turn of brightness, wrapped into 0 to 1, keeps the curve apart from any background:
    // 0.1 becomes 0.6, and 0.8 becomes 1.3 and then 0.3.
    const auto brightness = background.getBrightness() + 0.5f;
    const auto curveColour = background.withBrightness (brightness - std::floor (brightness));

    // The window always spans 0 dB. With -12 to 24 in an image 108 high, the line falls a third of
    // the way down the inner 100 pixels, at about 37.
    auto zeroY = 0.0f, unused = 0.0f;
    toImage.transformPoint (unused, zeroY);
    zeroY = juce::jlimit (0.0f, area.getHeight(), zeroY);

    auto drawn = shownResponse;
    drawn.applyTransform (toImage);
    const auto drawnBounds = drawn.getBounds();

    // The area between the curve and the 0 dB line, fading out towards the line.
    juce::Path fill;
    fill.startNewSubPath (drawnBounds.getX(), zeroY);
    // A sub-path start is joined with a line too, so the curve stays part of the one outline begun
    // on the 0 dB line.
    for (juce::Path::Iterator it (drawn); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo || it.elementType == juce::Path::Iterator::startNewSubPath)
            fill.lineTo (it.x1, it.y1);
    fill.lineTo (drawnBounds.getRight(), zeroY);
    fill.closeSubPath();

    const auto shade = curveColour.withAlpha (0.66f).withRotatedHue (0.1f);
    juce::ColourGradient fillGradient (shade, 0.0f, 0.0f, shade, 0.0f, area.getHeight(), false);
    // The stop is a proportion of the height, 37 / 108 or about 0.34 in the case above; the shade
    // is clear there and strengthens both upwards and downwards.
    fillGradient.addColour (juce::jlimit (0.0, 1.0, (double) (zeroY / area.getHeight())), shade.withAlpha (0.0f));
    g.setGradientFill (fillGradient);
    g.fillPath (fill);

    const auto centre = area.getCentre();
    // Radial, from the centre out to the top-left corner, so the stroke grows fainter towards the
    // image's edges.
    juce::ColourGradient strokeGradient (curveColour, centre, curveColour.withRotatedHue (0.2f).withAlpha (0.2f), {}, true);
    strokeGradient.addColour (0.7, curveColour.withAlpha (0.8f));
    g.setGradientFill (strokeGradient);
    g.strokePath (drawn, juce::PathStrokeType (1.3f));
}

void FilterGraph::paintInfo (juce::Graphics& g)
{
    if (! sharedData->showDebug || getWidth() < 300 || getHeight() < 250)
        return;

    g.setColour (findColour (StyleSheet::secondTextColourId));
    g.drawVerticalLine (5, 5.0f, (float) getHeight() - 5.0f);

    const auto level = juce::jmin (1.0f - shownResponse.getBounds().getY(), 0.5f);
    g.setColour (juce::Colours::lightgrey.withAlpha (0.45f));
    g.setFont (10.0f);
    g.drawText ("m " + juce::String (juce::Decibels::gainToDecibels (level)) + "dB", 10, 10, 50, 15, juce::Justification::centredLeft);
}

//==============================================================================
void FilterGraph::resized()
{
    if (spectrumView != nullptr)
        spectrumView->setBounds (getLocalBounds().reduced (1));

    shapeBox.setBounds (getWidth() - 52, 2, 50, 20);
    orderBox.setBounds (getWidth() - 52, 24, 50, 20);

    XY_Graph::resized();
}

void FilterGraph::mouseEnter (const juce::MouseEvent& e)
{
    XY_Graph::mouseEnter (e);
    shapeBox.toFront (false);

    if (fadeOnHover)
        for (auto* box : std::initializer_list<juce::Component*> { &shapeBox, &orderBox })
            animator.fadeIn (box, 250);
}

void FilterGraph::mouseExit (const juce::MouseEvent& e)
{
    XY_Graph::mouseExit (e);

    // Moving onto a selector also counts as leaving the graph itself. Passing true includes the
    // children, so the boxes stay while the mouse is over one of them.
    if (fadeOnHover && ! isMouseOverOrDragging (true))
        for (auto* box : std::initializer_list<juce::Component*> { &shapeBox, &orderBox })
            animator.fadeOut (box, 1000);
}
