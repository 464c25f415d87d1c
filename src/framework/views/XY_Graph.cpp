/*
 * Decides when a graph needs repainting, composes its picture with ground, glare, overlay and
 * markers, and turns drags into parameter changes. hasNewFrame digests the visible state; paint
 * then calls refreshGraph before it reads the current image, since that call may redraw or flip
 * it. A graph that keeps its picture goes through a cached frame, built by one of three routes:
 * rows laid over a backdrop, a direct pixel loop, or ordinary drawing. Mouse handlers only write
 * to the parameters, whose new values come back through the digest and the markers.
 */
#include "XY_Graph.h"

#include "ui/style/ImagePixelLoops.h"
#include "ui/style/PixelRowBlend.h"
#include "ui/style/ShownInWindow.h"
#include "ui/style/StyleSheet.h"

namespace
{

    constexpr float markerSize = 10.0f, markerLine = 1.3f;

    /** Draws a marker whole inside the graph: one for a value at an edge keeps to the edge. */
    void drawMarker (juce::Graphics& g, juce::Point<float> centre, juce::Colour c, juce::Rectangle<float> graph)
    {
        // Half the marker and half its outline: (10 + 1.3) / 2 = 5.65, so in a graph 100 wide the
        // centre stays between 5.65 and 94.35. The jmax calls keep each upper limit from falling
        // below its lower one in a tiny graph.
        const auto inset = (markerSize + markerLine) / 2.0f;
        const auto inside = graph.reduced (inset);
        const auto area = juce::Rectangle<float> (markerSize, markerSize)
                              .withCentre ({ juce::jlimit (inside.getX(), juce::jmax (inside.getX(), inside.getRight()), centre.x),
                                             juce::jlimit (inside.getY(), juce::jmax (inside.getY(), inside.getBottom()), centre.y) });
        g.setColour (c.withAlpha (0.6f));
        g.fillEllipse (area);
        g.setColour (c);
        g.drawEllipse (area, markerLine);
    }
}

XY_Graph::XY_Graph (InternalPlugin* p, int xIndex, int yIndex)
{
    // Being opaque obliges paint to cover the whole area, even when there is no graph to show.
    setOpaque (true);

    if (p == nullptr)
        return;

    plugin = p;

    // Here -1 for either index leaves both axes empty, and so does a processor that is loading or
    // saving; linkXY can bind them later. The processor itself is remembered in either case.
    if (xIndex != -1 && yIndex != -1 && ! p->isLoadingOrSaving())
    {
        xParam = p->getControlParameter (xIndex);
        yParam = p->getControlParameter (yIndex);
    }
}

XY_Graph::~XY_Graph() = default;

// Leaves the processor alone, so the enabled state still comes from the one set before.
void XY_Graph::linkXY (MidiParam* x, MidiParam* y)
{
    xParam = x;
    yParam = y;
}

void XY_Graph::linkXY (InternalPlugin* p, int xIndex, int yIndex)
{
    // A null processor keeps the present binding rather than clearing it.
    if (p == nullptr)
        return;

    // An index outside the parameter array (-1 among them) leaves that axis empty.
    plugin = p;
    xParam = p->getControlParameter (xIndex);
    yParam = p->getControlParameter (yIndex);
}

//==============================================================================
bool XY_Graph::hasNewFrame()
{
    digest.add (showsNormalLook());

    for (auto* p : { xParam.get(), yParam.get() })
    {
        // Whether the parameter exists is added first, so one that has gone differs from one
        // resting at 0. The modulation counts only while automating, as the markers ignore it when
        // neither axis is automated.
        digest.add (p != nullptr);
        if (p != nullptr)
            digest.add (p->getValue()).add (p->isAutomating()).add (p->isAutomating() ? p->getVisualModValue() : 0.0f);
    }

    addGraphState (digest);
    return digest.changed();
}

bool XY_Graph::showsNormalLook() const
{
    if (! isEnabled())
        return false;

    // A graph without a processor, or whose processor has gone, counts as switched on.
    auto* p = plugin.get();
    return p == nullptr || p->enabledParam.getParamValue() != 0.0f;
}

void XY_Graph::paint (juce::Graphics& g)
{
    // A hidden graph, or one under 20 pixels either way, gets the ground colour only and does not
    // call refreshGraph.
    const auto shown = isShownInWindow (*this) && getWidth() >= 20 && getHeight() >= 20;
    const auto normalLook = shown && showsNormalLook();

    // A kept frame of an opaque ground covers the whole view: filling under it first would
    // only be painted over.
    if (! (normalLook && keepsPicture && findColour (StyleSheet::deepBackgroundColourId).isOpaque()))
        g.fillAll (findColour (StyleSheet::deepBackgroundColourId));
    g.setOpacity (1.0f);

    if (! shown)
        return;

    const auto bounds = getLocalBounds().toFloat();

    if (normalLook)
    {
        refreshGraph();

        if (keepsPicture)
            paintKeptPicture (g);
        else
            g.drawImage (getCurrentImage(), bounds, juce::RectanglePlacement::stretchToFit);

        if (showIndicators)
            paint_XY_Indicators (g);

        // A static overlay and the glare are already in the kept frame; drawing them here again
        // would double them.
        if (! keepsPicture || ! infoIsStatic())
            paintInfo (g);
        paintFrameRate (g);
        if (! keepsPicture)
            paintGlare (g);
        return;
    }
    else
    {
        // Greys the first image in place, so its colours are lost until the subclass draws it
        // again. The counter tells it that this is due.
        graphImage.desaturate();
        ++greyings;
        g.drawImage (getCurrentImage(), bounds, juce::RectanglePlacement::stretchToFit);
    }

    paintInfo (g);
    paintFrameRate (g);
    paintGlare (g);
}

void XY_Graph::paintKeptPicture (juce::Graphics& g)
{
    const auto ground = findColour (StyleSheet::deepBackgroundColourId);
    // The screen position is part of the state because the glare depends on where on the screen
    // the graph lies: moving the window calls for a new frame even with the same picture.
    keptFrameState.add (pictureVersion).add (showSecondImage).add (getWidth()).add (getHeight()).add (ground)
                  .add (getScreenX()).add (getScreenY()).add (findColour (StyleSheet::raisedPanelColourId));
    if (infoIsStatic())
        addInfoState (keptFrameState);

    const auto format = ground.isOpaque() ? juce::Image::RGB : juce::Image::ARGB;
    // changed() stands first so that it runs on every paint, whatever the size and format tests
    // say.
    if (keptFrameState.changed() || keptFrame.getBounds() != getLocalBounds() || keptFrame.getFormat() != format)
    {
        // When the layer cannot be laid over a backdrop, this returns false and the frame is built
        // below instead.
        if (pictureIsLayer && layKeptFrameOverBackdrop (ground))
        {
            ++keptFrameDrawings;
            g.drawImageAt (keptFrame, 0, 0);
            return;
        }

        const auto& picture = getCurrentImage();
        // The pixel loop does no scaling and reads 32-bit pixels, so it needs an ARGB picture of
        // exactly the view's size and an opaque ground. Anything else is stretched through a
        // Graphics.
        const auto composed = format == juce::Image::RGB && picture.getBounds() == getLocalBounds() && picture.getFormat() == juce::Image::ARGB;

        // The pixel loop writes every pixel, so its frame need not be cleared. The other route
        // must start from an empty one, or a translucent ground would blend with the previous
        // frame.
        if (keptFrame.getBounds() != getLocalBounds() || keptFrame.getFormat() != format)
            keptFrame = juce::Image (format, getWidth(), getHeight(), ! composed);
        else if (! composed)
            keptFrame.clear (keptFrame.getBounds());

        if (composed)
        {
            composeKeptFrame (ground);
        }
        else
        {
            juce::Graphics fg (keptFrame);
            fg.fillAll (ground);
            fg.drawImage (picture, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
            paintGlare (fg);
        }

        // Comes last so that the overlay lies over the glare, as it would not with a backdrop.
        if (infoIsStatic())
        {
            juce::Graphics fg (keptFrame);
            paintInfo (fg);
        }
        ++keptFrameDrawings;
    }

    g.drawImageAt (keptFrame, 0, 0);
}

bool XY_Graph::layKeptFrameOverBackdrop (juce::Colour ground)
{
    const auto& picture = getCurrentImage();
    if (! ground.isOpaque() || ! picture.isARGB() || picture.getBounds() != getLocalBounds())
        return false;

    const auto w = getWidth(), h = getHeight();
    // The picture's version is left out on purpose: a new picture alone must not cause the
    // backdrop to be drawn again.
    backdropState.add (w).add (h).add (ground).add (getScreenX()).add (getScreenY())
                 .add (findColour (StyleSheet::raisedPanelColourId));
    if (infoIsStatic())
        addInfoState (backdropState);

    auto whole = false;
    if (backdropState.changed() || backdrop.getBounds() != getLocalBounds())
    {
        // Needs no clearing, as the opaque ground fills all of it first.
        backdrop = juce::Image (juce::Image::ARGB, w, h, false);
        juce::Graphics bg (backdrop);
        bg.fillAll (ground);
        paintGlare (bg);
        if (infoIsStatic())
            paintInfo (bg);
        whole = true;
    }

    if (keptFrame.getBounds() != getLocalBounds() || keptFrame.getFormat() != juce::Image::RGB)
    {
        // A new frame holds undefined pixels, so every row has to be laid, not just those of the
        // picture.
        keptFrame = juce::Image (juce::Image::RGB, w, h, false);
        whole = true;
    }

    // Rows the picture left alone both last time and now still hold the backdrop.
    const auto bounds = getLocalBounds();
    // The last area is included so that old marks are wiped: if the picture held rows 10 to 30
    // last time and 50 to 60 now, rows 10 to 60 are laid. If it is empty now, rows 10 to 30 go
    // back to the backdrop.
    const auto area = pictureArea.has_value() ? pictureArea->getIntersection (bounds) : bounds;
    const auto rows = whole ? bounds : area.getUnion (laidArea).getIntersection (bounds);
    // Stored before the early return, so an empty picture is remembered as well. With nothing to
    // lay the frame is already right, hence true.
    laidArea = area;
    if (rows.isEmpty())
        return true;

    const auto band = bounds.withY (rows.getY()).withHeight (rows.getHeight());
    // A clipped image shares its source's pixels, so writing to this one writes into keptFrame.
    // All three images are cut to the same band to keep their rows aligned.
    auto frame = keptFrame.getClippedImage (band);
    const auto layer = picture.getClippedImage (band);
    rowScratch.resize ((size_t) w);
    ImagePixelLoops::layRows (frame, backdrop.getClippedImage (band), { &layer }, rowScratch.data());
    return true;
}

// The caller must have checked that the picture is ARGB and as large as the frame, since its rows
// are read as 32-bit pixels across the frame's width.
void XY_Graph::composeKeptFrame (juce::Colour ground)
{
    const auto w = keptFrame.getWidth(), h = keptFrame.getHeight();
    const auto& sheen = glare.getPicture (*this, glareColour(), { w, h });

    const juce::Image::BitmapData out (keptFrame, juce::Image::BitmapData::writeOnly);
    const juce::Image::BitmapData picture (getCurrentImage(), juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData light (sheen, juce::Image::BitmapData::readOnly);
    const auto groundPixel = ground.getPixelARGB().getNativeARGB();
    // A glare picture of another size is left out, with null passed for its row, rather than read
    // past its end.
    const auto lit = light.width == w && light.height == h;

    for (int y = 0; y < h; ++y)
        PixelRowBlend::layOverGround (reinterpret_cast<juce::PixelRGB*> (out.getLinePointer (y)), groundPixel,
                                      reinterpret_cast<const juce::uint32*> (picture.getLinePointer (y)),
                                      lit ? reinterpret_cast<const juce::uint32*> (light.getLinePointer (y)) : nullptr, w);
}

void XY_Graph::paintFrameRate (juce::Graphics& g)
{
    if (! sharedData->showDebug)
        return;

    // While a mouse button is down the last rate stays on show. Otherwise it is one over the time
    // since the previous paint: 20 ms gives 50. On the first paint lastFrameTime is still the
    // epoch, so the rate is almost 0 and nothing is drawn.
    if (! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
    {
        const auto now = juce::Time::getCurrentTime();
        const auto seconds = (now - lastFrameTime).inSeconds();
        lastFrameRate = seconds > 0.0 ? (float) (1.0 / seconds) : 0.0f;
        lastFrameTime = now;
    }

    if (lastFrameRate > 1.0f)
    {
        g.setColour (juce::Colours::white);
        g.setFont (30.0f);
        g.drawText ("FPS " + juce::String ((int) lastFrameRate), 10, 35, 100, 30, juce::Justification::centredLeft, true);
    }
}

void XY_Graph::paintGlare (juce::Graphics& g)
{
    // A faint light from the top centre of the screen the graph is on.
    glare.paintCached (g, *this, glareColour(), { getWidth(), getHeight() });
}

// Used by both the pixel loop and paintGlare, so the glare has the same colour by either route.
juce::Colour XY_Graph::glareColour() const
{
    return findColour (StyleSheet::raisedPanelColourId).interpolatedWith (juce::Colours::white, 0.33f);
}

void XY_Graph::paint_XY_Indicators (juce::Graphics& g)
{
    auto* x = xParam.get();
    auto* y = yParam.get();
    if (x == nullptr || y == nullptr)
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto accent = findColour (StyleSheet::accentColourId);
    const auto vx = x->getValue(), vy = y->getValue();
    const juce::Point<float> set (vx * w, (1.0f - vy) * h);

    const auto graph = getLocalBounds().toFloat();

    // One automated axis is enough to show two markers: a grey one at the set values and a
    // coloured one at the modulated point.
    if (! x->isAutomating() && ! y->isAutomating())
    {
        drawMarker (g, set, accent, graph);
        return;
    }

    drawMarker (g, set, accent.withSaturation (0.0f), graph);

    const auto mod = x->modColour.interpolatedWith (y->modColour, 0.5f).withMultipliedAlpha (0.33f);
    // The sum is limited to the range: a value of 0.8 with modulation of 0.5 is shown at 1, not
    // 1.3.
    const juce::Point<float> modulated (juce::jlimit (0.0f, 1.0f, vx + x->getVisualModValue()) * w,
                                        (1.0f - juce::jlimit (0.0f, 1.0f, vy + y->getVisualModValue())) * h);
    drawMarker (g, modulated, mod, graph);

    // The line is cut by 7 at each end, so it needs more than 14 to have any length: points 20
    // apart leave 6. A marker reaches 5.65 from its centre, which leaves a small gap before the
    // line.
    if (set.getDistanceFrom (modulated) > 14.0f)
    {
        const juce::Line<float> joint (set, modulated);
        g.setColour (mod);
        g.drawLine (joint.withShortenedStart (7.0f).withShortenedEnd (7.0f));
    }
}

void XY_Graph::resized()
{
    // At very small sizes the images keep their old size, and paint stretches them. Otherwise the
    // old content is rescaled, so there is something to show until the subclass draws again.
    if (getWidth() <= 40 || getHeight() <= 10)
        return;

    graphImage = graphImage.rescaled (getWidth(), getHeight(), juce::Graphics::mediumResamplingQuality);
    secondImage = secondImage.rescaled (getWidth(), getHeight(), juce::Graphics::mediumResamplingQuality);
}

//==============================================================================
void XY_Graph::mouseDown (const juce::MouseEvent& e)
{
    auto* x = xParam.get();
    auto* y = yParam.get();
    if (x == nullptr || y == nullptr)
        return;

    // Each gesture opens before its first value change and is closed by mouseUp. A press lies
    // inside the graph, so its values need no limiting.
    x->startGesture();
    x->updateValue ((float) e.x / (float) getWidth(), true, 0.0);
    y->startGesture();
    y->updateValue (1.0f - (float) e.y / (float) getHeight(), true, 0.0);
}

void XY_Graph::mouseDrag (const juce::MouseEvent& e)
{
    auto* x = xParam.get();
    auto* y = yParam.get();
    if (x == nullptr || y == nullptr)
        return;

    setMouseCursor (juce::MouseCursor::NoCursor);
    // Unlike a press, a drag can leave the graph: at x = -30 the value stays at 0.
    x->updateValue (juce::jlimit (0.0f, 1.0f, (float) e.x / (float) getWidth()), true, 0.0);
    y->updateValue (juce::jlimit (0.0f, 1.0f, 1.0f - (float) e.y / (float) getHeight()), true, 0.0);
}

void XY_Graph::mouseUp (const juce::MouseEvent&)
{
    auto* x = xParam.get();
    auto* y = yParam.get();
    if (x == nullptr || y == nullptr)
        return;

    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    x->endGesture();
    y->endGesture();
}
