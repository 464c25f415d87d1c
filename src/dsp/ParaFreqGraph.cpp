/*
 * Shows an equaliser's bands, their total response and up to two live spectra on one graph, and
 * lets the mouse pick, move and add bands. refreshGraph is the centre of the drawing:
 * drawResponses paints curves and handles into the responses layer when something they depend on
 * has changed, and that layer is copied into graphImage with the spectra laid over it. drawnArea
 * and composedRows remember what was painted last, so the next frame clears and copies few rows.
 * For the mouse, focusedFilter holds the band in hand, or -1, and setFocusedFilter links the
 * graph's axes to that band's parameters.
 */
#include "ParaFreqGraph.h"

#include "ui/style/MonitorArea.h"

#include "framework/globals.h"
#include "ui/modulation/ModMixer.h"
#include "ui/style/ImagePixelLoops.h"
#include "ui/style/ParameterMenu.h"
#include "ui/style/StyleSheet.h"

#include <cstring>

namespace ParaFreqGraphDetail
{
    // Both lists must stay in rising order: paintInfo compares a label with just the last one it
    // drew, going left to right here and top to bottom through the levels.
    constexpr float gridFrequencies[] { 50.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 15000.0f };
    constexpr float gridLevels[] { -24.0f, -18.0f, -12.0f, -6.0f, 0.0f, 6.0f, 12.0f, 18.0f, 24.0f };

    /** A copy of menu whose item ids (in submenus too) are moved up by offset. */
    juce::PopupMenu withOffsetIds (const juce::PopupMenu& menu, int offset)
    {
        // The offset lets two parameter menus share one popup: handleBandMenuResult reads from the
        // size of the result which of them was used.
        juce::PopupMenu result;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            auto item = it.getItem();

            // An item that opens a submenu keeps its own id, and the shift goes to the items
            // inside. An id of 0 also stays, since JUCE uses 0 for an item that returns no result.
            if (item.subMenu != nullptr)
                item.subMenu = std::make_unique<juce::PopupMenu> (withOffsetIds (*item.subMenu, offset));
            else if (item.itemID != 0)
                item.itemID += offset;

            result.addItem (std::move (item));
        }

        return result;
    }

    /** A gradient over a view's width, transparent at both ends with c inside. */
    juce::ColourGradient edgeFaded (juce::Colour c, float width)
    {
        // The colour is at full strength from 5% to 95% of the width, so on a view 400 pixels wide
        // it fades in up to x = 20 and out from x = 380.
        juce::ColourGradient g (c.withAlpha (0.0f), 0.0f, 0.0f, c.withAlpha (0.0f), width, 0.0f, false);
        g.addColour (0.05, c);
        g.addColour (0.95, c);
        return g;
    }

    juce::Identifier settingKey (const char* name) { return name; }

    /** Decibels::gainToDecibels (gain), -100 dB at and below 0.00001, to within a thousandth
        of a decibel: from the float's exponent and a short series for its mantissa's
        logarithm, which for eleven curves of a point per column costs a fraction of log10. */
    inline float decibelsOf (float gain) noexcept
    {
        // Written as a negated comparison so that NaN, which fails every comparison, also ends up
        // at -100 dB.
        if (! (gain > 1.0e-5f))
            return -100.0f;

        juce::uint32 bits;
        std::memcpy (&bits, &gain, sizeof (bits));
        // A float is mantissa * 2^exponent, so its level is the sum of two parts. For a gain of
        // 0.5 the exponent is -1 and the mantissa 1, whose logarithm is 0, which gives -6.02 dB.
        const auto exponent = (int) ((bits >> 23) & 0xffu) - 127;
        // Keeps the mantissa bits and sets the exponent field to 127, that is 2^0, so the value
        // read back lies from 1 up to but not including 2. The series below counts on that range.
        bits = (bits & 0x7fffffu) | 0x3f800000u;
        float mantissa;
        std::memcpy (&mantissa, &bits, sizeof (mantissa));

        // ln m = 2 (t + t^3 / 3 + t^5 / 5 + t^7 / 7 + ...) with t = (m - 1) / (m + 1) <= 1/3.
        const auto t = (mantissa - 1.0f) / (mantissa + 1.0f), t2 = t * t;
        const auto lnMantissa = 2.0f * t * (1.0f + t2 * (1.0f / 3.0f + t2 * (1.0f / 5.0f + t2 * (1.0f / 7.0f + t2 * (1.0f / 9.0f)))));
        constexpr auto dBPerOctave = 6.0205999f, dBPerNeper = 8.6858896f;
        return juce::jmax (-100.0f, dBPerOctave * (float) exponent + dBPerNeper * lnMantissa);
    }
}

ParaFreqGraph::ParaFreqGraph (OmbrelEQAP* eq)
    : XY_Graph (eq, OmbrelEQAP::postGainIndex, OmbrelEQAP::freqIndex (0)),
      processor (eq)
{
    using namespace ParaFreqGraphDetail;

    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    showIndicators = false;   // the band handles are the graph's markers
    keepsPicture = true;
    pictureIsLayer = true;

    for (auto* b : { &infoButton, &fftButton })
    {
        b->setClickingTogglesState (true);
        b->setTooltip ("info");
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colours::lightgrey);
        b->setWantsKeyboardFocus (false);
        addAndMakeVisible (b);
    }

    infoButton.setToggleState (true, juce::dontSendNotification);
    // This handler looks at the toggle alone; paintInfo adds the condition on the graph's height
    // when it next runs.
    infoButton.onClick = [this] { fftButton.setVisible (infoButton.getToggleState()); repaint(); };
    fftButton.onClick = [this] { showOptions (fftButton.getToggleState()); };

    inputView.reset (processor->getInputAnalyser().createFFTGraph());
    outputView.reset (processor->getOutputAnalyser().createFFTGraph());
    differenceView.reset (processor->getDifferenceAnalyser().createFFTGraph());
    differenceView->showDifference = true;   // the trail as lines, not areas

    // Inserting at index 0 pushes the earlier views up, so the order from the back becomes
    // difference, output, input. viewsInPaintOrder reads this order back.
    for (auto* view : { inputView.get(), outputView.get(), differenceView.get() })
        addAndMakeVisible (view, 0);   // under the buttons

    addChildComponent (fftOptions);

    // Stored choices come from outside the program: anything but 0 to 2 is the default.
    const auto stored = [this] (const char* key, int fallback)
    {
        const auto v = (int) processor->settingsTree.getProperty (settingKey (key), fallback);
        return juce::isPositiveAndBelow (v, FFTGraphOptions::numChoices) ? v : fallback;
    };

    fftOptions.displayMode = stored ("fft_display", FFTGraphOptions::inputAndOutput);
    fftOptions.colourMode = stored ("fft_color", FFTGraphOptions::highlight);
    fftOptions.lengthMode = stored ("fft_length", 1);
    fftOptions.refreshUI();
    fftOptions.onChange = [this] (int display, int colour) { applyModes (display, colour); };
    fftOptions.onLengthChange = [this] (int length) { applyLength (length); };

    // The stored choices were set before the callbacks were attached, so they are put into effect
    // by these two direct calls. The graph may have no width yet; resized runs applyModes again
    // once it has one.
    applyLength (fftOptions.lengthMode);
    applyModes (fftOptions.displayMode, fftOptions.colourMode);

    setFocusedFilter (0);
}

ParaFreqGraph::~ParaFreqGraph()
{
    // These are the keys that the constructor reads its stored choices from, so the names must
    // match there.
    processor->setSetting ("fft_display", fftOptions.displayMode);
    processor->setSetting ("fft_color", fftOptions.colourMode);
    processor->setSetting ("fft_length", fftOptions.lengthMode);
}

//==============================================================================
void ParaFreqGraph::applyLength (int lengthMode)
{
    const auto ms = FFTGraphOptions::windowMsFor (lengthMode);

    for (auto* analyser : { &processor->getInputAnalyser(), &processor->getOutputAnalyser(), &processor->getDifferenceAnalyser() })
        analyser->setResMs (ms, true);
}

void ParaFreqGraph::applyModes (int displayMode, int colourMode)
{
    using namespace ParaFreqGraphDetail;

    // A row is a display mode and a column is a view. Row 0 shows the output alone, row 1 the
    // input behind no fade with the output at 0.5, and row 2 the difference alone.
    struct Look { bool shown; float fade; };
    const Look looks[3][3] {                       // input, output, difference
        { { false, 0.0f }, { true, 0.9f }, { false, 0.0f } },
        { { true, 0.0f }, { true, 0.5f }, { false, 0.0f } },
        { { false, 0.0f }, { false, 0.0f }, { true, 0.85f } }
    };

    FFTGraphView* views[] { inputView.get(), outputView.get(), differenceView.get() };
    // Keeps the row index inside the table whatever number the caller passes.
    const auto mode = juce::jlimit (0, 2, displayMode);

    for (int i = 0; i < 3; ++i)
    {
        views[i]->setVisible (looks[mode][i].shown);
        views[i]->setFadeMultiple (looks[mode][i].fade);
    }

    // Before the first layout the width is 0; a gradient needs two distinct end points, so it is
    // given at least one pixel.
    const auto width = (float) juce::jmax (1, getWidth());
    const auto c = findColour (StyleSheet::raisedPanelColourId).withMultipliedSaturation (0.66f).withBrightness (0.6f);
    const auto half = edgeFaded (c.withMultipliedBrightness (0.5f), width);

    highlightMode = colourMode == FFTGraphOptions::highlight;

    if (colourMode == FFTGraphOptions::spectrum)
    {
        // The stop serves as both position and hue rotation: at 0.4 of the width the hue is turned
        // by 0.4 of the colour circle. The left end is transparent, the right end is opaque.
        const auto base = juce::Colours::purple.withSaturation (0.7f).withBrightness (0.45f);
        juce::ColourGradient rainbow (base.withAlpha (0.0f), 0.0f, 0.0f, base.withRotatedHue (0.95f), width, 0.0f, false);
        for (auto stop : { 0.2f, 0.4f, 0.6f, 0.8f })
            rainbow.addColour (stop, base.withRotatedHue (stop));

        outputView->gradient = rainbow;
        differenceView->gradient = rainbow;
    }
    else if (colourMode == FFTGraphOptions::mono)
    {
        inputView->gradient = half;
        differenceView->gradient = half;
        outputView->gradient = edgeFaded (c, width);
    }
    else
    {
        // In highlight mode this is just the ground colour: highlightBand replaces the gradient of
        // the visible output or difference view when drawResponses draws the focused band.
        for (auto* view : views)
            view->gradient = half;
    }

    repaint();
}

void ParaFreqGraph::showOptions (bool show)
{
    // Sets the button without a notification, because its onClick calls this method. That keeps
    // the button in step when the panel is closed from elsewhere, as mouseDown does.
    fftButton.setToggleState (show, juce::dontSendNotification);
    // The panel stands left of the button with a gap of 4 pixels: with the button at x = 576 it
    // spans 406 to 572.
    fftOptions.setBounds (fftButton.getX() - 170, fftButton.getY(), 166, 200);
    fftOptions.setVisible (show);

    if (show)
        fftOptions.toFront (false);
}

//==============================================================================
float ParaFreqGraph::getXforF (float hz) const noexcept
{
    // Handles and vertical grid lines both take their x from here, so a band at 1000 Hz sits on
    // the 1000 Hz line at any width.
    return SpectrumRange::convertSpectrumNormalized_Mel (20.0f, 20000.0f, hz) * (float) getWidth();
}

juce::Point<float> ParaFreqGraph::getFilterXY (int k, bool setValues) const
{
    // An index such as -1 for no band gives the origin instead of reaching for a parameter that
    // does not exist.
    if (! juce::isPositiveAndBelow (k, OmbrelEQAP::numBands))
        return {};

    const auto& freq = *processor->getControlParameter (OmbrelEQAP::freqIndex (k));
    const auto& gain = *processor->getControlParameter (OmbrelEQAP::gainIndex (k));
    const auto& q = *processor->getControlParameter (OmbrelEQAP::qIndex (k));
    const auto h = (float) getHeight();

    // With setValues the handle stands where the parameters are set, which is the small one in
    // drawResponses. Without it the position follows getParamValue, and for a q the visual
    // modulation is added.
    if (setValues)
    {
        // A band whose gain is disabled shows its q as height, 0 at the bottom and 1 at the top: a
        // q of 0.25 on a graph 300 pixels high gives y = 225. setFocusedFilter links the vertical
        // axis by the same rule.
        const auto y = gain.isEnabled() ? getYforGain (gain.from0to1 (gain.getValue())) : (1.0f - q.getValue()) * h;
        return { getXforF (freq.from0to1 (freq.getValue())), y };
    }

    // The sum of q and its modulation can leave 0 to 1, so it is limited to keep the handle on the
    // graph. The gain's branch has no such limit.
    const auto y = gain.isEnabled() ? getYforGain (gain.getParamValue())
                                    : juce::jlimit (0.0f, 1.0f, 1.0f - (q.getValue() + q.getVisualModValue())) * h;
    return { getXforF (freq.getParamValue()), y };
}

void ParaFreqGraph::highlightBand (juce::Colour bandColour, int k)
{
    const auto& gain = *processor->getControlParameter (OmbrelEQAP::gainIndex (k));
    const auto qShare = processor->getControlParameter (OmbrelEQAP::qIndex (k))->getValue();

    const auto edge = findColour (StyleSheet::raisedPanelColourId).withMultipliedSaturation (0.66f).withBrightness (0.6f);
    // The further the gain is from its middle, the stronger the colour: saturation 0.5 at a
    // normalised gain of 0.5, and 0.95 at either end. Without a gain, q takes it over the same
    // range.
    const auto centre = bandColour.withSaturation (gain.isEnabled() ? 0.5f + 0.9f * std::abs (gain.getValue() - 0.5f)
                                                                    : 0.5f + 0.45f * qShare);
    const auto at = getFilterXY (k, false).x / (float) juce::jmax (1, getWidth());
    // A high q narrows the coloured part: it reaches 0.3 of the width to either side at q 0, 0.165
    // at 0.5 and 0.03 at 1.
    const auto spread = 0.3f - 0.27f * qShare;

    for (auto* view : { outputView.get(), differenceView.get() })
    {
        if (! view->isVisible())
            continue;

        juce::ColourGradient g (edge.withAlpha (0.0f), 0.0f, 0.0f, edge.withAlpha (0.0f), (float) view->getWidth(), 0.0f, false);
        g.addColour (0.05, edge);
        g.addColour (0.95, edge);

        // Stops near or beyond the ends are dropped, so they cannot upset the fades at 0.05 and
        // 0.95. With the band at 0.1 and a spread of 0.165, the stop at -0.065 goes and those at
        // 0.1 and 0.265 stay.
        for (auto [position, colour] : { std::pair { at - spread, edge }, std::pair { at, centre }, std::pair { at + spread, edge } })
            if (position > 0.06f && position < 0.94f)
                g.addColour (position, colour);

        view->gradient = g;
    }
}

//==============================================================================
void ParaFreqGraph::paint (juce::Graphics& g)
{
    // refreshGraph lays the spectra into the picture only while the graph shows its normal
    // look; otherwise they paint themselves over it.
    for (auto* view : viewsInPaintOrder())
        view->laidByOwner = false;

    XY_Graph::paint (g);
}

std::array<FFTGraphView*, 3> ParaFreqGraph::viewsInPaintOrder() const noexcept
{
    // JUCE paints children from index 0 upwards, so sorting by index gives the order in which the
    // views would have painted themselves.
    std::array<FFTGraphView*, 3> views { inputView.get(), outputView.get(), differenceView.get() };
    std::sort (views.begin(), views.end(), [this] (auto* a, auto* b) { return getIndexOfChildComponent (a) < getIndexOfChildComponent (b); });
    return views;
}

void ParaFreqGraph::refreshGraph()
{
    const auto w = getWidth(), h = getHeight();
    if (w < 2 || h < 2)
        return;

    // A resize rescales the picture: all of it is laid anew.
    const auto whole = responses.getBounds() != graphImage.getBounds();
    // Must follow the size comparison above, because drawResponses gives responses the picture's
    // size and the difference would be lost. It also has to precede the views' frames, since
    // highlightBand may give them a new gradient.
    auto changed = drawResponses();

    // The spectra are laid over the curves here, into the one picture the base lays over its
    // backdrop, rather than each view blending its trail and line over the whole graph.
    const auto views = viewsInPaintOrder();
    for (auto* view : views)
    {
        view->laidByOwner = view->isVisible() && view->canBeLaidOnto (graphImage);
        // advanceFrame stands first in the condition so that short-circuiting cannot skip it: a
        // view must move on a frame even when something else has already changed.
        if (view->laidByOwner)
            changed = view->advanceFrame() || changed;
    }

    // With no change the picture still holds the last composition, and composedRows and
    // pictureArea remain right for it.
    if (! changed && ! whole)
        return;

    pictureChanged();

    // An empty range has to be left out of the union by hand: joining 0 to 0 with 100 to 200 would
    // otherwise give 0 to 200.
    const auto unite = [] (juce::Range<int> a, juce::Range<int> b)
    {
        return a.isEmpty() ? b : (b.isEmpty() ? a : a.getUnionWith (b));
    };

    auto rows = juce::Range<int> (drawnArea.getY(), drawnArea.getBottom());
    for (auto* view : views)
        if (view->laidByOwner)
            rows = unite (rows, view->getLaidRows());

    const juce::Range<int> all (0, graphImage.getHeight());
    // Last frame's rows are included so that what has moved away is wiped. If 100 to 180 was
    // composed before and 120 to 200 is needed now, rows 100 to 200 are restored from responses.
    const auto redo = whole ? all : unite (rows, composedRows).getIntersectionWith (all);
    if (! redo.isEmpty())
    {
        const auto band = graphImage.getBounds().withY (redo.getStart()).withHeight (redo.getLength());
        // Copying replaces the old pixels, transparent ones included, where drawing would blend
        // over them. The row copy assumes four bytes per pixel in both images, and both must have
        // the same size, which drawResponses has just seen to.
        const juce::Image::BitmapData out (graphImage, band.getX(), band.getY(), band.getWidth(), band.getHeight(), juce::Image::BitmapData::writeOnly);
        const juce::Image::BitmapData in (responses, band.getX(), band.getY(), band.getWidth(), band.getHeight(), juce::Image::BitmapData::readOnly);
        for (int y = 0; y < band.getHeight(); ++y)
            std::memcpy (out.getLinePointer (y), in.getLinePointer (y), (size_t) band.getWidth() * sizeof (juce::uint32));
    }

    // The spectra go on after the copy, which would otherwise erase them, and from the back view
    // to the front one.
    for (auto* view : views)
        if (view->laidByOwner)
            view->layOnto (graphImage);

    // Keeps this frame's own rows, not the larger redo range, so the area does not grow from frame
    // to frame.
    composedRows = rows.getIntersectionWith (all);
    pictureArea = graphImage.getBounds().withY (composedRows.getStart()).withHeight (composedRows.getLength());
}

bool ParaFreqGraph::drawResponses()
{
    // Comes before the state is gathered, because the response version is part of it. The method
    // returns true when it has redrawn or cleared the layer, and false when the old one stands.
    processor->refreshResponseCurves (getWidth());

    // The curves, handles and colours drawn last time still stand: nothing to draw.
    pictureState.add (processor->getResponseVersion()).add (greyings).add (getWidth()).add (getHeight())
                .add (focusedFilter).add (highlightMode)
                .add (findColour (StyleSheet::deepBackgroundColourId)).add (findColour (StyleSheet::textColourId))
                .add (findColour (StyleSheet::raisedPanelColourId));
    // Whatever the drawing below depends on has to be added here; a value left out could change
    // without the picture following.
    for (int k = 0; k < OmbrelEQAP::numBands; ++k)
    {
        const auto& band = processor->getBand (k);
        pictureState.add (band.set.load()).add (band.enabled.load()).add (band.use_L.load()).add (band.use_R.load()).add (band.colour);
        for (const auto setValues : { false, true })
        {
            const auto at = getFilterXY (k, setValues);
            pictureState.add (at.x).add (at.y);
        }
        // highlightBand takes its colour and spread from these values, which the handle positions
        // alone do not fully give.
        for (const auto index : { OmbrelEQAP::gainIndex (k), OmbrelEQAP::qIndex (k) })
            pictureState.add (processor->getControlParameter (index)->getValue())
                        .add (processor->getControlParameter (index)->isEnabled());
    }
    // applyModes resets the gradients when a view is shown, hidden or resized, so these changes
    // must lead to a redraw in which highlightBand sets them again.
    for (auto* view : { outputView.get(), differenceView.get() })
        pictureState.add (view->isVisible()).add (view->getWidth());
    if (! pictureState.changed() && responses.getBounds() == graphImage.getBounds())
        return false;

    // A transparent layer of the picture's size. The areas and lines of the responses are
    // drawn a column at a time, which costs a fraction of filling and stroking paths across
    // the whole graph for ten bands on every frame they move. Only what was drawn last time
    // needs clearing.
    if (responses.getBounds() != graphImage.getBounds())
        responses = juce::Image (juce::Image::ARGB, graphImage.getWidth(), graphImage.getHeight(), true);
    else
        responses.clear (drawnArea);

    const auto size = responses.getBounds();
    // Starts empty and is gathered anew by includeRows. It may be reset now because the clearing
    // above has already used last time's area.
    drawnArea = {};
    juce::Graphics g (responses);
    // curveAtColumnEdges reads between two points and needs at least that many. The answer is
    // still true, as the layer has just been cleared.
    if (processor->getTotalResponse().size() < 2)
        return true;

    // Records rows over the full width with a margin of 2 for soft edges: 10.3 to 20.6 becomes
    // rows 8 to 23. Too many rows cost a little clearing, while too few would leave traces behind.
    const auto includeRows = [this, size] (float top, float bottom)
    {
        const auto rows = juce::Rectangle<int> (0, (int) std::floor (top) - 2, size.getWidth(), 0)
                              .withBottom ((int) std::ceil (bottom) + 2);
        drawnArea = drawnArea.isEmpty() ? rows : drawnArea.getUnion (rows);
    };

    for (int k = 0; k < OmbrelEQAP::numBands; ++k)
    {
        auto& band = processor->getBand (k);
        // An unset band has no handle or curve. One that is set but not enabled still gets its
        // handles, in grey, so it can be picked.
        if (! band.set)
            continue;

        const auto focused = k == focusedFilter;
        auto c = band.colour;
        if (! band.enabled)
            c = c.withSaturation (0.0f).withAlpha (0.66f);
        if (! focused)
            c = c.withMultipliedAlpha (0.3f).withMultipliedSaturation (0.5f);

        if (focused && highlightMode)
            highlightBand (c, k);

        const auto large = getFilterXY (k, false);
        const auto small = getFilterXY (k, true);
        // A margin of 8 covers the larger ring's radius of 6 and its stroke. The connecting line
        // lies between the two centres, so it needs no rows of its own.
        includeRows (juce::jmin (large.y, small.y) - 8.0f, juce::jmax (large.y, small.y) + 8.0f);

        // The handles are laid pixel by pixel: filling and stroking ellipse paths for ten
        // bands on every frame they move costs many times more.
        ImagePixelLoops::blendRing (responses, large, 6.0f, c.withMultipliedAlpha (0.5f).getPixelARGB(), c.getPixelARGB(), 1.6f);

        auto c2 = c.withRotatedHue (0.07f).withMultipliedAlpha (0.5f);
        const auto smallFill = c2.withMultipliedAlpha (0.66f);
        ImagePixelLoops::blendRing (responses, small, 4.0f, smallFill.getPixelARGB(), c2.getPixelARGB(), 1.2f);

        // The line loses 6 pixels at the large handle and 14 at the small one, 20 together, so
        // nearer handles would leave nothing to draw. At a distance of 50 it is 30 pixels long.
        if (large.getDistanceFrom (small) > 20.0f)
        {
            g.setColour (smallFill);
            g.drawLine (juce::Line<float> (large, small).withShortenedStart (6.0f).withShortenedEnd (14.0f));
        }

        if (! band.enabled || band.response.size() < 2)
            continue;

        if (! focused)
            c2 = c2.withMultipliedAlpha (0.33f).withMultipliedBrightness (0.66f);

        // Fills edgeYs and curveRows, which the calls after it read. The next band overwrites
        // them, so a curve must be filled and drawn before another is computed.
        curveAtColumnEdges (band.response);
        // The fill reaches to the 0 dB line at half the height, so that row belongs to the drawn
        // area even if the curve stays far from it.
        includeRows (juce::jmin (curveRows.getStart(), 0.5f * (float) size.getHeight()),
                     juce::jmax (curveRows.getEnd(), 0.5f * (float) size.getHeight()));
        fillToZeroDb (c2.withAlpha (0.1f));
        if (focused)
            drawCurve (c2.withAlpha (0.5f), 1.0f);
    }

    // The total response comes last and so lies over the bands' fills, curves and handles.
    curveAtColumnEdges (processor->getTotalResponse());
    includeRows (curveRows.getStart(), curveRows.getEnd());
    drawCurve (findColour (StyleSheet::textColourId).withAlpha (0.66f), 1.3f);
    // A handle near the border can push the rows past the image, so they are cut to it before the
    // next clearing and the copy in refreshGraph use them.
    drawnArea = drawnArea.getIntersection (size);
    return true;
}

void ParaFreqGraph::curveAtColumnEdges (const juce::Array<double>& response)
{
    // The points of a response span the picture's width; the curve at each column's edge is
    // read between the two points around it.
    const auto n = response.size();
    const auto w = responses.getWidth();
    // Maps topDb to y = 0, 0 dB to half the height and -topDb to the bottom.
    const auto yScale = (float) responses.getHeight() / (2.0f * topDb);

    pointYs.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
        pointYs[(size_t) i] = (topDb - ParaFreqGraphDetail::decibelsOf ((float) response.getUnchecked (i))) * yScale;

    // A picture of w columns has w + 1 edges. Neighbouring columns share an edge value, which
    // keeps the drawn line free of gaps.
    edgeYs.resize ((size_t) w + 1);
    auto lowest = std::numeric_limits<float>::max(), highest = std::numeric_limits<float>::lowest();
    for (int e = 0; e <= w; ++e)
    {
        const auto at = (float) e * (float) (n - 1) / (float) w;
        // The index stops at n - 2 so that the last edge still has a point to its right. With 5
        // points and 8 columns, edge 3 is at 1.5, halfway between points 1 and 2, and edge 8 is at
        // 4, read as point 3 with t = 1.
        const auto i = juce::jmin (n - 2, (int) at);
        const auto t = at - (float) i;
        const auto y = pointYs[(size_t) i] + t * (pointYs[(size_t) i + 1] - pointYs[(size_t) i]);
        edgeYs[(size_t) e] = y;
        lowest = juce::jmin (lowest, y);
        highest = juce::jmax (highest, y);
    }
    // A response with no level at a point (silence) lies off the picture, as far as it goes.
    const auto h = (float) responses.getHeight();
    // The limits apply to the row range alone. edgeYs keep their full values, so a slope towards
    // silence is not bent at the border.
    curveRows = { juce::jlimit (-2.0f, h + 2.0f, lowest), juce::jlimit (-2.0f, h + 2.0f, highest) };
}

void ParaFreqGraph::fillToZeroDb (juce::Colour colour)
{
    const auto w = responses.getWidth();
    const auto zero = 0.5f * (float) responses.getHeight();
    tops.resize ((size_t) w);
    bottoms.resize ((size_t) w);

    for (int x = 0; x < w; ++x)
    {
        // The mean of both edges is the curve's height in the middle of the column. With edges at
        // 80 and 90 in a picture 200 high, the span runs from 85 to 100; a curve below the line
        // gives a span starting at 100.
        const auto y = 0.5f * (edgeYs[(size_t) x] + edgeYs[(size_t) x + 1]);
        tops[(size_t) x] = juce::jmin (y, zero);
        bottoms[(size_t) x] = juce::jmax (y, zero);
    }

    ImagePixelLoops::blendColumnSpans (responses, tops.data(), bottoms.data(), colour.getPixelARGB());
}

void ParaFreqGraph::drawCurve (juce::Colour colour, float thickness)
{
    // In each column the line covers the rows it passes through there, widened by half its
    // thickness above and below.
    const auto w = responses.getWidth();
    const auto half = 0.5f * thickness;
    tops.resize ((size_t) w);
    bottoms.resize ((size_t) w);

    for (int x = 0; x < w; ++x)
    {
        // With edges at 40 and 43 and a thickness of 1, the span is 39.5 to 43.5. A steep curve
        // thus gets a tall span and a flat one just the thickness.
        const auto a = edgeYs[(size_t) x], b = edgeYs[(size_t) x + 1];
        tops[(size_t) x] = juce::jmin (a, b) - half;
        bottoms[(size_t) x] = juce::jmax (a, b) + half;
    }

    ImagePixelLoops::blendColumnSpans (responses, tops.data(), bottoms.data(), colour.getPixelARGB());
}

void ParaFreqGraph::addInfoState (FrameDigest& d)
{
    // The grid and its labels follow only the size (which the kept frame follows anyway), the
    // "i" button and the text colour.
    d.add (infoButton.getToggleState()).add (findColour (StyleSheet::textColourId));
}

void ParaFreqGraph::paintInfo (juce::Graphics& g)
{
    using namespace ParaFreqGraphDetail;

    // Repeats the rule from resized, because clicking the info button shows this button without
    // looking at the height.
    fftButton.setVisible (infoButton.getToggleState() && getHeight() > 100);
    if (! infoButton.getToggleState())
        return;

    const auto text = findColour (StyleSheet::textColourId);
    const auto w = (float) getWidth(), h = (float) getHeight();
    const juce::Font font (12.0f);
    g.setFont (font);

    // A label that would run into the one before it, or off the graph, is left out; one that
    // does not fit right of its line goes left of it.
    auto lastRight = -1.0e9f;
    for (auto hz : gridFrequencies)
    {
        const auto x = getXforF (hz);
        g.setColour (text.withAlpha (0.15f));
        // The line is drawn before the label is judged, so a frequency whose label is left out
        // keeps its line.
        g.drawVerticalLine ((int) x, 0.0f, h);

        const auto label = juce::String (hz);
        const auto width = font.getStringWidthFloat (label) + 2.0f;
        auto left = x + 2.0f;
        // With a width of 500, a line at 480 and a label 40 wide, the right side would end at 522,
        // so the label starts at 438 instead.
        if (left + width > w)
            left = x - 2.0f - width;
        if (left < lastRight + 4.0f || left < 0.0f)
            continue;

        g.setColour (text.withAlpha (0.45f));
        g.drawText (label, juce::Rectangle<float> (left, h - 14.0f, width, 12.0f), juce::Justification::centredLeft, false);
        lastRight = left + width;
    }

    auto lastBottom = -1.0e9f;
    for (auto it = std::rbegin (gridLevels); it != std::rend (gridLevels); ++it)   // from the top down
    {
        const auto dB = *it;
        const auto y = getYforGain (dB);
        g.setColour (text.withAlpha (0.15f));
        g.drawHorizontalLine ((int) y, 10.0f, w - 2.0f);

        // A label fills the 12 rows from y - 14 to y - 2. With lines at 20, 30 and 40, the first
        // is labelled down to 18, the second would start at 16 and is left out, and the third
        // starts at 26 and is drawn.
        if (y - 14.0f < lastBottom || y - 14.0f < 0.0f)
            continue;

        g.setColour (text.withAlpha (0.45f));
        g.drawText (juce::String (dB), 2, (int) y - 14, 30, 12, juce::Justification::centredRight, false);
        lastBottom = y - 2.0f;
    }
}

void ParaFreqGraph::resized()
{
    XY_Graph::resized();

    for (auto* view : { inputView.get(), outputView.get(), differenceView.get() })
        view->setBounds (getLocalBounds());

    infoButton.setBounds (getWidth() - 24, 4, 20, 20);
    fftButton.setBounds (getWidth() - 24, infoButton.getBottom(), 20, 20);
    fftButton.setVisible (infoButton.getToggleState() && getHeight() > 100);

    // The panel is placed relative to the button, so an open one has to be moved along with it.
    if (fftOptions.isVisible())
        showOptions (true);

    // The colour modes span the views' widths.
    applyModes (fftOptions.displayMode, fftOptions.colourMode);
}

//==============================================================================
int ParaFreqGraph::bandNear (juce::Point<float> at) const
{
    // Either handle of a band counts as a hit. Where handles of several bands overlap, the lowest
    // index wins, and -1 means that no band is within reach.
    for (int k = 0; k < OmbrelEQAP::numBands; ++k)
        if (processor->getBand (k).set
            && (getFilterXY (k, true).getDistanceFrom (at) <= handleReach || getFilterXY (k, false).getDistanceFrom (at) <= handleReach))
            return k;

    return -1;
}

void ParaFreqGraph::mouseDown (const juce::MouseEvent& e)
{
    showOptions (false);
    // Clearing the focus first makes setFocusedFilter run in full even when the same band is
    // clicked again. On a miss it stays -1, which makes mouseDrag do nothing.
    focusedFilter = -1;

    const auto band = bandNear (e.position);
    if (band < 0)
        return;

    setFocusedFilter (band);

    // The gestures start after setFocusedFilter has linked the axes, so they belong to the band
    // just clicked and not to the one before.
    for (auto* p : { getXParam(), getYParam() })
        if (p != nullptr)
            p->startGesture();

    if (e.mods.isPopupMenu())
    {
        // The menu returns at once and answers later, by which time the graph may have been
        // deleted; the safe pointer is then null and the answer is dropped.
        buildBandMenu().showMenuAsync (juce::PopupMenu::Options(),
                                       [safe = juce::Component::SafePointer<ParaFreqGraph> (this)] (int result)
                                       {
                                           if (safe != nullptr)
                                               safe->handleBandMenuResult (result);
                                       });
    }

    sendChangeMessage();
}

void ParaFreqGraph::mouseDrag (const juce::MouseEvent& e)
{
    // The axes stay linked to the last band after a click on empty ground, so without this check a
    // drag there would move that band.
    if (focusedFilter < 0)
        return;

    XY_Graph::mouseDrag (e);
    sendChangeMessage();
}

void ParaFreqGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The horizontal position is used directly as the frequency parameter's value from 0 to 1,
    // both to look for a band and to place a new one.
    const auto xn = juce::jlimit (0.0f, 1.0f, e.position.x / (float) getWidth());
    focusedFilter = -1;

    // Existing bands are searched first, so a double click close to one picks it instead of
    // putting another on top. Close means within 0.05 of the width and 10 pixels in height.
    for (int k = 0; k < OmbrelEQAP::numBands; ++k)
    {
        const auto& freq = *processor->getControlParameter (OmbrelEQAP::freqIndex (k));
        if (processor->getBand (k).set && std::abs (freq.getValue() - xn) < 0.05f && std::abs (e.position.y - getFilterY (k)) < 10.0f)
        {
            focusedFilter = k;
            sendChangeMessage();
            return;
        }
    }

    // Takes the first band not yet set. If there is none, nothing is added and no band has the
    // focus.
    for (int k = 0; k < OmbrelEQAP::numBands; ++k)
    {
        if (processor->getBand (k).set)
            continue;

        auto& freq = *processor->getControlParameter (OmbrelEQAP::freqIndex (k));
        auto& gain = *processor->getControlParameter (OmbrelEQAP::gainIndex (k));
        // Frequency and gain are written before the band is brought into use, so that it starts at
        // the clicked place and not at its former values.
        freq.updateValue (xn, true, 0.0);
        gain.updateValue (gain.to0to1 (getGainforY (e.position.y)), true, 0.0);
        processor->bringIntoUse (k);

        focusedFilter = k;
        processor->focusBand (k);
        sendChangeMessage();
        return;
    }
}

//==============================================================================
void ParaFreqGraph::setFocusedFilter (int band)
{
    // Choosing the same band again sends no callback or message. Code that needs the full run
    // resets focusedFilter beforehand, as mouseDown does.
    if (band == focusedFilter)
        return;

    focusedFilter = band;
    processor->focusBand (band);

    if (onFocusChange != nullptr)
        onFocusChange();

    // With no valid band the axes keep their former link, so focusedFilter, not the link, tells
    // whether a band is in hand.
    if (juce::isPositiveAndBelow (band, OmbrelEQAP::numBands))
    {
        auto* gain = processor->getControlParameter (OmbrelEQAP::gainIndex (band));
        // Dragging up or down moves the gain, or q where the gain is disabled, matching the height
        // that getFilterXY gives the handle.
        linkXY (processor->getControlParameter (OmbrelEQAP::freqIndex (band)),
                gain->isEnabled() ? gain : processor->getControlParameter (OmbrelEQAP::qIndex (band)));
    }

    sendChangeMessage();
}

//==============================================================================
juce::PopupMenu ParaFreqGraph::buildBandMenu()
{
    using namespace ParaFreqGraphDetail;

    juce::PopupMenu menu;
    auto* x = getXParam();
    auto* y = getYParam();

    // Both submenus come from the same builder and would use the same ids; separate offsets keep
    // their results apart.
    if (x != nullptr)
        menu.addSubMenu (x->getName (10), withOffsetIds (ParameterMenu::build (*x, *this), xMenuOffset));
    if (y != nullptr)
        menu.addSubMenu (y->getName (10), withOffsetIds (ParameterMenu::build (*y, *this), yMenuOffset));

    return menu;
}

void ParaFreqGraph::handleBandMenuResult (int result)
{
    // The larger offset has to be tested first, since results for the vertical axis also pass the
    // other test. A dismissed menu returns 0, which lies below both and ends here.
    auto* p = result >= yMenuOffset ? getYParam() : result >= xMenuOffset ? getXParam() : nullptr;
    if (p == nullptr)
        return;

    // Takes the shift from withOffsetIds off again: yMenuOffset + 5 becomes item 5 of the vertical
    // parameter's own menu.
    const auto id = result - (result >= yMenuOffset ? yMenuOffset : xMenuOffset);

    if (id == ParameterMenu::mixModsItemId)
    {
        // The mixer opens where the menu was, just under the pointer.
        if (auto* mixer = ParameterMenu::openModMixer (*p, *this))
            mixer->setBounds (keptOnScreen (mixer->getBounds().withPosition (juce::Desktop::getMousePosition().translated (0, 2))));
        return;
    }

    ParameterMenu::handleResult (id, *p, *this);
    repaint();
}
