#include "StaticLayer.h"

juce::RectangleList<int> StaticLayer::paintedRows (const juce::Image& image)
{
    juce::RectangleList<int> bands;
    if (! image.isValid() || ! image.hasAlphaChannel())
    {
        bands.add (image.getBounds());
        return bands;
    }

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto isPainted = [&pixels] (int x, int y)
    {
        return reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y))->getAlpha() != 0;
    };

    // Each band is drawn on its own, at a cost of its own, so rows join a band while it is
    // short or while they span its very columns (a fader's track), and a band takes the
    // union of its rows' spans.
    constexpr int shortBand = 8;
    juce::Rectangle<int> band;
    for (int y = 0; y < pixels.height; ++y)
    {
        auto left = 0;
        while (left < pixels.width && ! isPainted (left, y))
            ++left;

        auto right = pixels.width;
        while (right > left && ! isPainted (right - 1, y))
            --right;

        const juce::Rectangle<int> row (left, y, right - left, 1);
        if (! band.isEmpty() && ! row.isEmpty()
            && (band.getHeight() < shortBand || (row.getX() == band.getX() && row.getRight() == band.getRight())))
        {
            band = band.getUnion (row);
            continue;
        }

        if (! band.isEmpty())
            bands.addWithoutMerging (band);
        band = row;
    }

    if (! band.isEmpty())
        bands.addWithoutMerging (band);

    return bands;
}

void StaticLayer::drawWithin (juce::Graphics& g, const juce::Image& image, const juce::RectangleList<int>& area)
{
    // Band by band rather than through a clip of the whole list: intersecting a clip that is
    // an edge table with a list of rectangles costs more than the pixels it spares.
    for (const auto& r : area)
        g.drawImage (image, r.getX(), r.getY(), r.getWidth(), r.getHeight(), r.getX(), r.getY(), r.getWidth(), r.getHeight());
}
