#include "FFTGraphView.h"

#include "ui/style/ImagePixelLoops.h"
#include "ui/style/PixelRowBlend.h"
#include "ui/style/ShownInWindow.h"
#include "ui/style/StyleSheet.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

FFTGraphView::FFTGraphView (FFTProcessor* s)
    : source (s)
{
    // The view is what the engine's feed is for: its storage is built now, on the message
    // thread, if its owner left it to be built on demand.
    if (source != nullptr)
        source->prepareStorage();

    setWantsKeyboardFocus (false);
    setInterceptsMouseClicks (false, false);

    buildGradient();
    setSize (300, 300);
    maxFps = 30.0f;
    settleFrames = trailFrames;
}

bool FFTGraphView::hasNewFrame()
{
    if (source == nullptr)
        return false;

    spectrumTaken = update() || spectrumTaken;
    const auto sinceLastBlock = juce::Time::getMillisecondCounter() - source->getLastBlockTime();
    digest.add (values.getRawDataPointer(), values.size())
          .add (source->getLastBlockTime() != 0 && sinceLastBlock < 101);
    return digest.changed();
}

FFTGraphView::~FFTGraphView() = default;

void FFTGraphView::buildGradient()
{
    // A hue sweep across the view that fades out at both ends, lighter over dark palettes.
    const auto b = findColour (StyleSheet::deepBackgroundColourId).getBrightness();
    const auto base = juce::Colours::powderblue.withSaturation (0.7f)
                                               .withBrightness ((b + 0.6f - std::trunc (b + 0.6f)) * 0.8f + 0.2f);

    gradient = juce::ColourGradient (base.withAlpha (0.0f), 0.0f, 0.0f,
                                     base.withRotatedHue (0.95f).withAlpha (0.0f), (float) trail.getWidth(), 0.0f, false);

    for (const auto stop : { 0.2f, 0.4f, 0.6f, 0.8f })
        gradient.addColour (stop, base.withRotatedHue (stop));
}

void FFTGraphView::setFadeMultiple (float factor)
{
    fadeMultiple = factor;
    forgetTrailArea();
}

void FFTGraphView::forgetTrailArea()
{
    // A fade multiplies each byte by (m + 1) / 256, rounding down: from 255 a pixel is gone
    // after ln 255 / ln (256 / (m + 1)) fades. A trail that never fades is all in use.
    const auto m = (int) (juce::jlimit (0.0f, 1.0f, fadeMultiple) * 255.0f) + 1;
    framesToFade = m >= 256 ? 0 : juce::jlimit (1, 1000, (int) (std::log (255.0) / std::log (256.0 / m)) + 2);

    const auto numStrips = (trail.getWidth() + stripWidth - 1) / stripWidth;
    const juce::Range<int> all (0, trail.getHeight());
    drawnRows.assign ((size_t) (juce::jmax (1, framesToFade) * numStrips), all);
    stripRows.assign ((size_t) numStrips, all);
    trailFrame = 0;

    trailArea.clear();
    trailArea.add (trail.getBounds());
}

void FFTGraphView::noteTrailDrawn()
{
    // The rows this frame drew into each strip (stripRows, set by the caller) take the place
    // of those drawn framesToFade frames ago, which the fades have cleared by now.
    const auto numStrips = (int) stripRows.size();
    if (framesToFade == 0 || numStrips == 0)
        return;

    trailFrame = (trailFrame + 1) % framesToFade;
    std::copy (stripRows.begin(), stripRows.end(), drawnRows.begin() + trailFrame * numStrips);

    trailArea.clear();
    for (int strip = 0; strip < numStrips; ++strip)
    {
        juce::Range<int> rows;
        for (int frame = 0; frame < framesToFade; ++frame)
        {
            const auto r = drawnRows[(size_t) (frame * numStrips + strip)];
            rows = rows.isEmpty() ? r : (r.isEmpty() ? rows : rows.getUnionWith (r));
        }

        if (! rows.isEmpty())
            trailArea.addWithoutMerging ({ strip * stripWidth, rows.getStart(),
                                           juce::jmin (stripWidth, trail.getWidth() - strip * stripWidth), rows.getLength() });
    }
}

void FFTGraphView::spanGradient()
{
    gradient.point1 = { 0.0f, 0.0f };
    gradient.point2 = { (float) trail.getWidth(), 0.0f };
}

//==============================================================================
void FFTGraphView::resized()
{
    if (getWidth() > 20 && getHeight() > 20)
        trail = trail.rescaled (getWidth(), getHeight(), juce::Graphics::mediumResamplingQuality);
    forgetTrailArea();

    // About one band per two pixels, as a power of two the analyser's queries handle well.
    values.resize (juce::jlimit (256, 1024, juce::nextPowerOfTwo (getWidth() / 2)));
    spanGradient();
    ++pathVersion;
}

void FFTGraphView::lookAndFeelChanged()
{
    SyncRepaintComponent::lookAndFeelChanged();
    resized();
}

//==============================================================================
bool FFTGraphView::update()
{
    if (source == nullptr || trail.getWidth() < 20 || trail.getHeight() < 20 || ! isVisible() || values.isEmpty())
        return false;

    if (source->getNumReadyInQueue() < source->getFFTSize() / 4)
        return false;

    const auto numBands = values.size();
    const auto* spectrum = showDifference ? source->getMelDiffSpec (numBands) : source->getMelSpectrum (numBands, true);
    std::copy (spectrum, spectrum + numBands, values.begin());

    // Two empty sub-paths pin the bounds to 0..1, so quiet spectra stay low rather than being
    // stretched to the full height.
    path.clear();
    path.startNewSubPath (0.0f, 0.0f);
    path.startNewSubPath (0.0f, 1.0f);

    bool started = false;
    for (int i = 0; i < numBands; ++i)
    {
        const auto v = values.getUnchecked (i);
        if (v == -1.0f || ! std::isfinite (v))   // a band no bin falls into
            continue;

        const auto y = showDifference ? 0.5f - 0.125f * v : 0.975f - 0.25f * v;

        if (! started)
        {
            path.startNewSubPath (0.0f, 1.0f);
            path.lineTo (0.0f, y);
            started = true;
        }

        path.lineTo ((float) i, y);
    }

    path.lineTo ((float) numBands, 1.0f);

    const auto bounds = path.getBounds();
    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        path.applyTransform (path.getTransformToScaleToFit (0.0f, 0.0f, (float) trail.getWidth(), (float) trail.getHeight(), false));

    hasPath = true;
    ++pathVersion;
    return true;
}

void FFTGraphView::followActivity()
{
    // The counter wraps, and so does the difference: a stamp from the future reads as stale.
    const auto sinceLastBlock = juce::Time::getMillisecondCounter() - source->getLastBlockTime();
    activity = source->getLastBlockTime() != 0 && sinceLastBlock < 101;

    trailLevel = activity ? trailLevel + 10.0f : trailLevel - 5.0f;
    trailLevel = juce::jlimit (0.0f, maxLevel, trailLevel);
}

bool FFTGraphView::showsAtAll() const
{
    return getWidth() >= 50 && getHeight() >= 50 && isShownInWindow (*this) && source != nullptr;
}

bool FFTGraphView::takeDueFrame()
{
    // Only a new frame moves the trail on; any other paint shows the last frame again.
    if (! std::exchange (frameDue, false))
        return false;

    if (! std::exchange (spectrumTaken, false))
        update();

    if (hasPath)
        advanceTrail();

    return hasPath;
}

void FFTGraphView::paint (juce::Graphics& g)
{
    if (laidByOwner || ! showsAtAll())
        return;

    refreshColors();
    takeDueFrame();

    if (! hasPath)
        return;

    const auto bounds = path.getBounds();
    if (bounds.getWidth() != 0.0f && bounds.getHeight() != 0.0f)
    {
        // Bevelled joints: a spectrum has hundreds of them, and rounding each costs more than it shows.
        if (! drawLineByColumns (g, 1.0f))
        {
            g.setGradientFill (gradient);
            g.strokePath (path, juce::PathStrokeType (1.2f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt));
        }

        if (fadeMultiple > 0.0f && ! trailArea.isEmpty())
        {
            // Only where the trail can hold anything: blending its empty rows costs as much
            // as its drawn ones.
            // At full opacity: the line leaves the colour of its last column (nearly clear
            // at the gradient's faded end) as the context's fill, whose alpha an image is
            // drawn with.
            juce::Graphics::ScopedSaveState state (g);
            g.setOpacity (1.0f);
            if (g.reduceClipRegion (trailArea))
                g.drawImageAt (trail, 0, 0);
        }
    }
}

void FFTGraphView::advanceTrail()
{
    followActivity();

    // Without a fade there is no trail to keep: what would be drawn into it is gone by the
    // next paint.
    const auto keepsTrail = fadeMultiple > 0.0f;
    if (! keepsTrail)
        return;

    if (const auto used = trailArea.getBounds(); ! used.isEmpty())
    {
        auto part = used == trail.getBounds() ? trail : trail.getClippedImage (used);
        ImagePixelLoops::multiplyAllAlphas (part, fadeMultiple);
        if (! activity)
            part.desaturate();
    }

    std::fill (stripRows.begin(), stripRows.end(), juce::Range<int>());

    const auto opacity = trailLevel / maxLevel * 0.125f;
    if (opacity > 0.0f)
    {
        juce::Graphics tg (trail);
        tg.setGradientFill (gradient);
        tg.setOpacity (opacity);

        if (showDifference)
        {
            if (drawLineByColumns (tg, opacity))
            {
                for (int x = 0; x < trail.getWidth(); ++x)
                {
                    if (columnLows[(size_t) x] > columnHighs[(size_t) x])
                        continue;
                    const juce::Range<int> drawn ((int) std::floor (columnLows[(size_t) x]) - 2, (int) std::ceil (columnHighs[(size_t) x]) + 2);
                    auto& rows = stripRows[(size_t) (x / stripWidth)];
                    rows = rows.isEmpty() ? drawn : rows.getUnionWith (drawn);
                }
            }
            else
            {
                tg.strokePath (path, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
                std::fill (stripRows.begin(), stripRows.end(), juce::Range<int> (0, trail.getHeight()));
            }
        }
        else if (! fillTrailUnderPath (opacity))
        {
            tg.fillPath (path);
            std::fill (stripRows.begin(), stripRows.end(), juce::Range<int> (0, trail.getHeight()));
        }
    }

    for (auto& rows : stripRows)
        rows = rows.getIntersectionWith ({ 0, trail.getHeight() });

    noteTrailDrawn();
}

bool FFTGraphView::refreshColumnColours()
{
    // A gradient along x is one colour in each column.
    const auto w = trail.getWidth();
    const auto along = gradient.point2 - gradient.point1;
    if (gradient.isRadial || along.y != 0.0f || along.x == 0.0f || w <= 0)
        return false;

    if ((int) columnColours.size() != w || ! (gradient == columnsGradient))
    {
        columnColours.resize ((size_t) w);
        for (int x = 0; x < w; ++x)
            columnColours[(size_t) x] = gradient.getColourAtPosition (((float) x + 0.5f - gradient.point1.x) / along.x);
        columnsGradient = gradient;
    }

    return true;
}

bool FFTGraphView::drawLineByColumns (juce::Graphics& g, float opacity)
{
    // The spectrum is a line across, one colour in each column: in each column it covers the
    // rows its segments pass through there, and 0.6 px more above and below. Drawing that as
    // one short bar per column costs a fraction of stroking hundreds of joints and filling the
    // outline with the gradient, and looks the same but for a crisper slope.
    if (! measureLine())
        return false;

    for (int x = 0; x < trail.getWidth(); ++x)
    {
        if (columnLows[(size_t) x] > columnHighs[(size_t) x])
            continue;

        g.setColour (columnColours[(size_t) x].withMultipliedAlpha (opacity));
        g.drawVerticalLine (x, columnLows[(size_t) x] - 0.6f, columnHighs[(size_t) x] + 0.6f);
    }

    return true;
}

bool FFTGraphView::measureLine()
{
    // Sets columnLows and columnHighs to the rows the path's segments pass through in each
    // column (a low above its high where none does).
    if (! refreshColumnColours())
        return false;

    const auto w = trail.getWidth();
    columnLows.assign ((size_t) w, std::numeric_limits<float>::max());
    columnHighs.assign ((size_t) w, std::numeric_limits<float>::lowest());

    const auto cover = [this, w] (int x, float y0, float y1)
    {
        if (! juce::isPositiveAndBelow (x, w))
            return;
        columnLows[(size_t) x] = juce::jmin (columnLows[(size_t) x], y0, y1);
        columnHighs[(size_t) x] = juce::jmax (columnHighs[(size_t) x], y0, y1);
    };

    juce::Point<float> previous;
    for (juce::Path::Iterator it (path); it.next();)
    {
        const juce::Point<float> p (it.x1, it.y1);

        if (it.elementType == juce::Path::Iterator::lineTo)
        {
            auto a = previous, b = p;
            if (b.x < a.x)
                std::swap (a, b);

            if (b.x - a.x < 1.0e-4f)
            {
                // Upright: the left and right ends of the outline.
                cover (juce::jlimit (0, w - 1, (int) std::floor (a.x)), a.y, b.y);
            }
            else
            {
                const auto slope = (b.y - a.y) / (b.x - a.x);
                for (auto x = juce::jmax (0, (int) std::floor (a.x)); x < w && (float) x < b.x; ++x)
                {
                    const auto x0 = juce::jmax (a.x, (float) x), x1 = juce::jmin (b.x, (float) x + 1.0f);
                    cover (x, a.y + slope * (x0 - a.x), a.y + slope * (x1 - a.x));
                }
            }
        }
        else if (it.elementType != juce::Path::Iterator::startNewSubPath)
        {
            return false;   // not the outline this view builds
        }

        previous = p;
    }

    return true;
}

//==============================================================================
bool FFTGraphView::canBeLaidOnto (const juce::Image& dest) const
{
    const auto along = gradient.point2 - gradient.point1;
    return dest.isARGB() && dest.getBounds() == trail.getBounds() && trail.getBounds() == getLocalBounds()
           && ! gradient.isRadial && along.y == 0.0f && along.x != 0.0f;
}

bool FFTGraphView::advanceFrame()
{
    if (! showsAtAll())
        return std::exchange (lineShown, false);

    refreshColors();
    const auto moved = takeDueFrame();
    const auto bounds = path.getBounds();
    if (! hasPath || bounds.getWidth() == 0.0f || bounds.getHeight() == 0.0f)
        return std::exchange (lineShown, false);

    if (! moved && lineShown && gradient == lineGradient && measuredPathVersion == pathVersion)
        return false;

    // The line as paint would draw it, measured once per new path or look rather than on
    // every paint.
    lineShown = measureLine();
    lineGradient = gradient;
    measuredPathVersion = pathVersion;
    lineRows = {};
    if (! lineShown)
        return true;

    const auto w = (size_t) trail.getWidth();
    lineTops.resize (w);
    lineBottoms.resize (w);
    linePixels.resize (w);

    for (size_t x = 0; x < w; ++x)
    {
        lineTops[x] = columnLows[x] - 0.6f;
        lineBottoms[x] = columnHighs[x] + 0.6f;
        linePixels[x] = columnColours[x].getPixelARGB();

        if (lineTops[x] < lineBottoms[x])
        {
            const juce::Range<int> rows ((int) std::floor (lineTops[x]), (int) std::ceil (lineBottoms[x]));
            lineRows = lineRows.isEmpty() ? rows : lineRows.getUnionWith (rows);
        }
    }

    return true;
}

juce::Range<int> FFTGraphView::getLaidRows() const
{
    if (! lineShown)
        return {};

    auto rows = lineRows;
    if (fadeMultiple > 0.0f && ! trailArea.isEmpty())
    {
        const auto area = trailArea.getBounds();
        const juce::Range<int> trailRows (area.getY(), area.getBottom());
        rows = rows.isEmpty() ? trailRows : rows.getUnionWith (trailRows);
    }

    return rows.getIntersectionWith ({ 0, trail.getHeight() });
}

void FFTGraphView::layOnto (juce::Image& dest) const
{
    if (! lineShown || ! canBeLaidOnto (dest))
        return;

    ImagePixelLoops::blendColumnSpans (dest, lineTops.data(), lineBottoms.data(), linePixels.data());

    // The trail holds nothing outside its area.
    const auto area = trailArea.getBounds().getIntersection (trail.getBounds());
    if (fadeMultiple <= 0.0f || area.isEmpty())
        return;

    const juce::Image::BitmapData out (dest, area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData in (trail, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < area.getHeight(); ++y)
        PixelRowBlend::over (reinterpret_cast<juce::uint32*> (out.getLinePointer (y)),
                             reinterpret_cast<const juce::uint32*> (in.getPixelPointer (area.getX(), area.getY() + y)), area.getWidth());
}

bool FFTGraphView::fillTrailUnderPath (float opacity)
{
    // The spectrum's outline has one top in each column: the area under it is filled column
    // by column, which costs a fraction of filling the path with the gradient.
    const auto w = trail.getWidth(), h = trail.getHeight();
    if (! refreshColumnColours())
        return false;

    // The outline is the last sub-path, left to right: up from the bottom left, along the
    // spectrum, down to the bottom right.
    columnTops.assign ((size_t) w, (float) h);
    columnPixels.resize ((size_t) w);
    juce::Point<float> previous;
    bool hasPrevious = false;

    for (juce::Path::Iterator it (path); it.next();)
    {
        const juce::Point<float> p (it.x1, it.y1);
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
        {
            std::fill (columnTops.begin(), columnTops.end(), (float) h);
        }
        else if (it.elementType == juce::Path::Iterator::lineTo && hasPrevious && p.x > previous.x)
        {
            const auto first = juce::jmax (0, (int) std::ceil (previous.x - 0.5f));
            const auto last = juce::jmin (w - 1, (int) std::ceil (p.x - 0.5f) - 1);
            for (int x = first; x <= last; ++x)
            {
                const auto t = ((float) x + 0.5f - previous.x) / (p.x - previous.x);
                columnTops[(size_t) x] = previous.y + t * (p.y - previous.y);
            }
        }
        else if (it.elementType != juce::Path::Iterator::lineTo)
        {
            return false;   // not the outline this view builds
        }

        previous = p;
        hasPrevious = true;
    }

    for (int x = 0; x < w; ++x)
        columnPixels[(size_t) x] = columnColours[(size_t) x].withMultipliedAlpha (opacity).getPixelARGB();

    ImagePixelLoops::blendColumnsBelow (trail, columnTops.data(), columnPixels.data());

    for (int x = 0; x < w; ++x)
    {
        auto& rows = stripRows[(size_t) (x / stripWidth)];
        const auto top = (int) std::floor (columnTops[(size_t) x]);
        if (top < h)
            rows = rows.isEmpty() ? juce::Range<int> (top, h) : rows.getUnionWith ({ top, h });
    }

    return true;
}

FFTGraphView* FFTProcessor::createFFTGraph()
{
    return new FFTGraphView (this);
}

juce::Component* FFTProcessor::createNativeUI()
{
    return createFFTGraph();
}
