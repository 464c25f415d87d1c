// The knob painter of VQ_Slider: value, range and modulation arcs clipped to the track ring,
// under three cached image layers rendered from the embedded knob art, recoloured with the
// control's colour.

#include "VQ_Slider.h"

#include "MonitorArea.h"
#include "StyleSheet.h"

#include <KnobArt.h>

#include <array>

namespace
{
    constexpr float startAngle = 1.25f * juce::MathConstants<float>::pi;
    constexpr float sweep = 1.5f * juce::MathConstants<float>::pi;

    float angleOf (float proportion) noexcept
    {
        return startAngle + sweep * proportion;
    }

    juce::String layerSource (int layer)
    {
        switch (layer)
        {
            case 0:  return juce::String::fromUTF8 (KnobArt::knob_track_svg, KnobArt::knob_track_svgSize);
            case 1:  return juce::String::fromUTF8 (KnobArt::knob_svg, KnobArt::knob_svgSize);
            case 2:  return juce::String::fromUTF8 (KnobArt::knob_highlights_svg, KnobArt::knob_highlights_svgSize);
            case 3:  return juce::String::fromUTF8 (KnobArt::knob_highlights_rot_svg, KnobArt::knob_highlights_rot_svgSize);
            default: return {};
        }
    }

    /** The art is drawn in greys and white; each grey becomes the tint of the same brightness.
        Greys are written "#RRGGBB" in capitals; the brightness steps are taken from 0 to 1 in
        257 steps, the first step that names a grey giving its tint, and a tint that names a
        later step's grey again taking that step's tint. One pass over the text does what a
        replacement of the whole text per step would, without the 257 copies of it that made
        a knob's first paint cost milliseconds. */
    juce::String recolour (const juce::String& svg, juce::Colour tint)
    {
        constexpr int steps = 257;
        std::array<juce::String, steps> greys, tints;
        for (int j = 0; j < steps; ++j)
        {
            const auto b = (float) j / 256.0f;
            greys[(size_t) j] = juce::Colours::white.withBrightness (b).toDisplayString (false);
            tints[(size_t) j] = tint.withBrightness (b).toDisplayString (false);
        }

        const auto tintOf = [&] (juce::String colour)
        {
            for (int j = 0; j < steps; ++j)
                if (greys[(size_t) j] == colour)
                    colour = tints[(size_t) j];
            return colour;
        };

        juce::String result;
        result.preallocateBytes (svg.getNumBytesAsUTF8());
        auto rest = svg.getCharPointer();
        while (! rest.isEmpty())
        {
            const auto hash = juce::CharacterFunctions::find (rest, (juce::juce_wchar) '#');
            if (hash.isEmpty())
            {
                result += juce::String (rest);
                break;
            }

            result += juce::String (rest, hash);
            result += "#";
            rest = hash + 1;

            auto end = rest;
            int length = 0;
            while (length < 6 && ! end.isEmpty())
                ++end, ++length;

            const juce::String digits (rest, end);
            if (length == 6 && std::find (greys.begin(), greys.end(), digits) != greys.end())
            {
                result += tintOf (digits);
                rest = end;
            }
        }

        return result.replace ("white", "#" + tints.back());
    }
}

void VQ_Slider::refreshSVGs()
{
    // Parsing is the expensive part, so it happens only when the knob's colour really
    // changed; the cached images follow at once.
    if (sliderColour == layerColour && knobLayers[0].drawable != nullptr)
        return;

    layerColour = sliderColour;
    const auto white = findColour (StyleSheet::backgroundColourId).withBrightness (1.0f);

    for (int i = 0; i < (int) knobLayers.size(); ++i)
    {
        auto& layer = knobLayers[(size_t) i];
        layer.svgText = layerSource (i);

        if (layer.svgText.isEmpty())
        {
            layer.drawable.reset();
            continue;
        }

        if (auto xml = juce::parseXML (recolour (layer.svgText, sliderColour)))
        {
            layer.drawable = juce::Drawable::createFromSVG (*xml);
            if (layer.drawable != nullptr)
                layer.drawable->replaceColour (juce::Colours::white, white);
        }

        layer.dirty = true;
    }
}

float VQ_Slider::highlightAngle() const
{
    // Toward the top centre of the screen the control is on; straight up without a screen.
    const auto monitor = findMonitorArea (*this);
    if (! monitor.has_value())
        return 0.0f;

    const auto centre = getScreenBounds().getCentre().toFloat();
    return std::atan2 ((float) monitor->getCentreX() - centre.x, centre.y - (float) monitor->getY());
}

void VQ_Slider::paint_render_layer (int index, juce::Rectangle<float> box, juce::Colour fill)
{
    auto& layer = knobLayers[(size_t) index];
    if (layer.drawable == nullptr)
        return;

    if (layer.image.getWidth() != getWidth() || layer.image.getHeight() != getHeight())
        layer.image = juce::Image (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
    else
        layer.image.clear (layer.image.getBounds());

    juce::Graphics g (layer.image);
    auto& drawable = *layer.drawable;
    const auto* body = knobLayers[1].drawable.get();
    const auto bodyBounds = body != nullptr ? body->getDrawableBounds() : drawable.getDrawableBounds();

    switch (index)
    {
        case 0:
            layer.outline = drawable.getOutlineAsPath();
            drawable.draw (g, 1.0f, layer.outline.getTransformToScaleToFit (box, true, juce::Justification::centredTop));
            break;

        case 1:
            g.setColour (fill);
            g.fillEllipse (box.getX() + 10.0f, box.getY() + 10.0f, juce::jmax (box.getWidth() - 20.0f, 0.0f),
                           juce::jmax (box.getHeight() - 20.0f, 0.0f));
            drawable.setTransform ({});
            drawable.drawWithin (g, box, juce::RectanglePlacement::centred, 1.0f);
            break;

        case 2:
            drawable.setTransform (juce::AffineTransform::rotation (highlightAngle(), bodyBounds.getCentreX(), bodyBounds.getCentreY()));
            drawable.drawWithin (g, box, juce::RectanglePlacement::centred, 1.0f);
            break;

        default:
            drawable.setTransform (juce::AffineTransform::scale (box.getWidth() / bodyBounds.getWidth(), box.getHeight() / bodyBounds.getHeight())
                                       .translated (box.getX(), box.getY()));
            drawable.draw (g, 1.0f);
            break;
    }
}

void VQ_Slider::paintArcs (juce::Graphics& g, float v, float vm, juce::Rectangle<float> arcBox)
{
    g.fillAll (palette.deep);

    auto* p = param.get();
    auto* valueObject = p->getParam();
    const auto angle = angleOf (v);

    juce::Path arc;
    arc.addPieSegment (arcBox, startAngle, angle, 0.8f);
    g.setColour (valueObject->isBeingRecorded() ? juce::Colours::red.withAlpha (0.5f)
                                                : sliderColour.withBrightness (0.35f + 0.65f * v));
    g.fillPath (arc);

    const auto& current = valueObject->getCurrentRange();
    const auto& whole = p->getNormalisableRange();
    if (current.start != whole.start || current.end != whole.end)
    {
        juce::Path range;
        range.addPieSegment (arcBox, angleOf (whole.convertTo0to1 (current.start)), angleOf (whole.convertTo0to1 (current.end)), 0.8f);
        g.setColour (juce::Colours::yellow.withAlpha (0.3f));
        g.fillPath (range);
    }

    if (vm != v)
    {
        const auto modAngle = angleOf (vm);
        juce::Path mod;
        mod.addPieSegment (arcBox, juce::jmin (angle, modAngle), juce::jmax (angle, modAngle), 0.6f);
        g.setColour (p->modColour.withAlpha (0.5f));
        g.fillPath (mod);
        g.setColour (p->modColour.withAlpha (1.0f));
        g.strokePath (mod, juce::PathStrokeType (1.0f));
    }
}

void VQ_Slider::paint_rotary_SVG (juce::Graphics& g)
{
    const auto v = getValue();
    if (getWidth() < 26 || getHeight() < 26 || std::isnan (v))
        return;

    auto* p = param.get();
    const auto vm = juce::jlimit (0.0f, 1.0f, v + p->getVisualModValue());

    if (const auto screenX = (float) getScreenX(); screenX != lastScreenX)
    {
        lastScreenX = screenX;
        knobLayers[2].dirty = true;
    }

    const auto size = juce::jmin (getWidth() - 8, getHeight() - 13);
    if (size < 10)
        return;

    // Everything the knob's picture depends on. A knob whose picture has not changed (most of
    // them, when a whole editor repaints) only copies its last one.
    auto* valueObject = p->getParam();
    const KnobFace face { v, vm, valueObject->getCurrentRange().start, valueObject->getCurrentRange().end,
                          sliderColour, p->modColour, palette.deep, valueObject->isBeingRecorded() };

    const auto anyDirty = std::any_of (knobLayers.begin(), knobLayers.end(), [] (const KnobLayer& l) { return l.dirty; });
    if (anyDirty || face != lastFace || knobImage.getWidth() != getWidth() || knobImage.getHeight() != getHeight())
    {
        lastFace = face;
        renderKnob (v, vm, size);
    }

    // Only where the picture holds paint: the rest of it (the corners, the label's rows) is
    // clear, and the renderer would blend every clear pixel all the same.
    g.drawImage (knobImage, knobArea.getX(), knobArea.getY(), knobArea.getWidth(), knobArea.getHeight(),
                 knobArea.getX(), knobArea.getY(), knobArea.getWidth(), knobArea.getHeight());
}

void VQ_Slider::renderKnob (float v, float vm, int size)
{
    if (knobImage.getWidth() != getWidth() || knobImage.getHeight() != getHeight())
        knobImage = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
    else
        knobImage.clear (knobImage.getBounds());

    const juce::Rectangle<float> arcBox ((float) (getWidth() / 2) - (float) size / 2.0f, 4.0f, (float) size, (float) size);
    const auto angle = angleOf (v);

    auto renderIfDirty = [this] (int index, juce::Rectangle<float> box)
    {
        if (knobLayers[(size_t) index].dirty)
        {
            paint_render_layer (index, box, juce::Colours::transparentBlack);
            knobLayers[(size_t) index].dirty = false;
        }
    };

    renderIfDirty (0, arcBox);

    if (knobLayers[0].drawable != nullptr)
    {
        const auto area = arcBox.getSmallestIntegerContainer().getIntersection (knobImage.getBounds());

        {
            juce::Graphics g (knobImage);
            g.reduceClipRegion (area);
            paintArcs (g, v, vm, arcBox);
        }

        // The arcs show only inside the track ring. Clipping to the ring's path costs JUCE's
        // software renderer about a millisecond, so the arcs are cut by the track layer's
        // rendered coverage instead, which is the same ring, antialiased.
        const juce::Image::BitmapData arcs (knobImage, juce::Image::BitmapData::readWrite);
        const juce::Image::BitmapData track (knobLayers[0].image, juce::Image::BitmapData::readOnly);

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                reinterpret_cast<juce::PixelARGB*> (arcs.getPixelPointer (x, y))
                    ->multiplyAlpha (reinterpret_cast<const juce::PixelARGB*> (track.getPixelPointer (x, y))->getAlpha());
    }

    const auto inset = (float) (size / 8);
    const juce::Rectangle<float> bodyBox (arcBox.getX() + inset, 4.0f + inset, juce::jmax ((float) size - 2.0f * inset, 0.0f),
                                          juce::jmax ((float) size - 2.0f * inset, 0.0f));
    const auto rotation = juce::AffineTransform::rotation (angle, bodyBox.getCentreX(), bodyBox.getCentreY());

    renderIfDirty (1, bodyBox);
    renderIfDirty (2, bodyBox);
    renderIfDirty (3, bodyBox);

    {
        juce::Graphics g (knobImage);
        g.setOpacity (1.0f);
        g.drawImageTransformed (knobLayers[1].image, rotation);
        g.drawImageAt (knobLayers[2].image, 0, 0);
        g.drawImageTransformed (knobLayers[3].image, rotation);
    }

    // One rectangle: the round knob's rows differ too little to be worth drawing apart.
    knobArea = StaticLayer::paintedRows (knobImage).getBounds();
}
