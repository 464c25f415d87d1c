#include "ModPainting.h"

#include "ui/style/StyleSheet.h"

#include <cmath>

juce::String ModPainting::kindLabel (int kind, bool includeMidi)
{
    switch (kind)
    {
        case AutoMod::LFO:           return "LFO";
        case AutoMod::ENV_FOLLOWER:  return "ENV";
        case AutoMod::ADSR:          return "ADSR";
        case AutoMod::STEP_SEQUENCE: return "SEQ";
        case AutoMod::META:          return "META";
        case AutoMod::CURVE:         return "CURVE";
        case AutoMod::MIDI:          return includeMidi ? "MIDI" : juce::String();
        default:                     return {};
    }
}

juce::Rectangle<int> ModPainting::monitorAreaOf (const juce::Component& c)
{
    if (juce::Desktop::getInstance().getDisplays().displays.size() > 0)
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (c.getScreenBounds()))
            return display->totalArea;

    const auto* top = c.getTopLevelComponent();
    return top != nullptr ? top->getScreenBounds() : c.getScreenBounds();
}

void ModPainting::paintShine (juce::Graphics& g, juce::Component* c)
{
    if (c == nullptr)
        return;

    const auto w = c->getWidth(), h = c->getHeight();
    const auto base = c->findColour (StyleSheet::raisedPanelColourId).interpolatedWith (juce::Colours::white, 0.33f);

    const auto screen = c->getScreenBounds();
    const auto monitor = monitorAreaOf (*c);
    const auto monitorCentreX = monitor.getX() + monitor.getWidth() / 2;
    const auto a = std::atan2 ((float) (screen.getCentreX() - monitorCentreX), (float) -screen.getCentreY());

    const auto r = 1.25f * (float) juce::jmin (w / 2, h / 2);
    const auto reach = 0.9f * (float) juce::jmax (w / 2, h / 2);
    const auto s = std::sin (a + juce::MathConstants<float>::pi), k = std::cos (a + juce::MathConstants<float>::pi);
    const juce::Point<float> focus ((float) (w / 2) + r * s, (float) (h / 2) - r * k);

    juce::ColourGradient gradient (base.withAlpha (0.05f), focus,
                                   base.withAlpha (0.05f).withBrightness (0.0f).withRotatedHue (0.2f),
                                   focus + juce::Point<float> (reach, reach), true);
    gradient.addColour (0.4, base.withAlpha (0.0f).withRotatedHue (0.1f));
    gradient.addColour (0.6, base.withAlpha (0.0f).withRotatedHue (0.15f));
    g.setGradientFill (gradient);
    g.fillRect (c->getLocalBounds());
}

void ModPainting::paintEdgeShading (juce::Graphics& g, juce::Component& c)
{
    const auto w = (float) c.getWidth(), h = (float) c.getHeight();
    const auto screen = c.getScreenBounds();
    const auto monitor = monitorAreaOf (c);
    const auto b = std::atan2 ((float) (monitor.getX() + monitor.getWidth() / 2 - screen.getRight()), (float) screen.getCentreY());

    const auto panel = c.findColour (StyleSheet::panelColourId);
    const auto edge = panel.withBrightness (juce::jlimit (0.0f, 1.0f, b));
    const auto bottom = panel.withBrightness (juce::jlimit (0.0f, 1.0f, std::sin (b)));

    const auto depthX = juce::jmin (w, 4.0f), depthY = juce::jmin (h, 4.0f);

    auto band = [&g] (juce::Colour colour, juce::Point<float> outer, juce::Point<float> inner, juce::Rectangle<float> area)
    {
        g.setGradientFill (juce::ColourGradient (colour, outer, colour.withAlpha (0.1f), inner, false));
        g.fillRect (area);
    };

    band (edge, { w, 0.0f }, { w - depthX, 0.0f }, { w - depthX, 0.0f, depthX, h });
    band (edge, { 0.0f, 0.0f }, { depthX, 0.0f }, { 0.0f, 0.0f, depthX, h });
    band (edge, { 0.0f, 0.0f }, { 0.0f, depthY }, { 0.0f, 0.0f, w, depthY });
    band (bottom, { 0.0f, h }, { 0.0f, h - depthY }, { 0.0f, h - depthY, w, depthY });
}

void ModPainting::addToDigest (FrameDigest& digest, AutoMod& mod, bool withTrace)
{
    digest.add (mod.getType()).add (mod.colour).add (isActive (mod)).add (mod.getLatestOutput());

    if (withTrace)
    {
        const auto values = mod.getLatestData();
        digest.add (values.getRawDataPointer(), values.size());
    }
}

void ModPainting::paintOutputTrace (juce::Graphics& g, const juce::Array<float>& values, juce::Rectangle<float> area,
                                    juce::Colour colour)
{
    if (values.size() < 2 || area.isEmpty())
        return;

    juce::Path trace;
    // Two empty sub-paths: the fit always spans -1 to 1, whatever the values do.
    trace.startNewSubPath (0.0f, 1.0f);
    trace.startNewSubPath (0.0f, -1.0f);
    trace.startNewSubPath (0.0f, -values[0]);
    for (int i = 1; i < values.size(); ++i)
        trace.lineTo ((float) i, -values[i]);

    const auto bounds = trace.getBounds();
    if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        return;

    trace.applyTransform (trace.getTransformToScaleToFit (area, false));
    g.setColour (colour);
    g.strokePath (trace, juce::PathStrokeType (1.33f));
}

void ModPainting::fadeOut (juce::Component& c)
{
    if (c.isVisible())
        juce::Desktop::getInstance().getAnimator().fadeOut (&c, controlFadeMs);
}

void ModPainting::showAtOnce (juce::Component& c, bool shouldShow)
{
    juce::Desktop::getInstance().getAnimator().cancelAnimation (&c, false);
    c.setAlpha (1.0f);
    c.setVisible (shouldShow);
}

void ModPainting::paintCurveAndArea (juce::Graphics& g, const juce::Path& curve, const juce::Path& area, float baseLine,
                                     juce::Colour background, float w, float h)
{
    const auto brightness = background.getBrightness() + 0.5f;
    const auto line = background.withBrightness (brightness - std::floor (brightness));

    const auto areaColour = line.withAlpha (0.66f).withRotatedHue (0.1f);
    juce::ColourGradient fill (areaColour, 0.0f, 0.0f, areaColour, 0.0f, h, false);
    fill.addColour (juce::jlimit (0.0, 1.0, (double) (baseLine / h)), line.withAlpha (0.0f));
    g.setGradientFill (fill);
    g.fillPath (area);

    juce::ColourGradient glow (line, w / 2.0f, h / 2.0f, line.withRotatedHue (0.2f).withAlpha (0.2f), 0.0f, 0.0f, true);
    glow.addColour (0.7, line.withAlpha (0.8f));
    g.setGradientFill (glow);
    g.strokePath (curve, juce::PathStrokeType (1.5f));
}

juce::Colour ModPainting::paintTileFace (juce::Graphics& g, const AutoMod& mod, int w, int h, bool highlighted)
{
    auto fill = highlighted ? mod.colour.withBrightness (0.4f).withSaturation (0.6f)
                            : mod.colour.withBrightness (0.2f).withSaturation (0.3f);
    if (! isActive (mod))
        fill = fill.withMultipliedSaturation (0.6f).withMultipliedBrightness (0.6f);

    g.setColour (fill);
    g.fillRoundedRectangle (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, 4.0f);
    return fill.withLightness (0.6f);
}

juce::Font ModPainting::tileLabelFont()
{
    return juce::Font (14.0f);
}

void ModPainting::paintTileLabel (juce::Graphics& g, const AutoMod& mod, juce::Colour ink, int w, bool includeMidi, int top)
{
    g.setColour (isActive (mod) ? ink : ink.withAlpha (0.5f));
    g.setFont (tileLabelFont());
    g.drawText (kindLabel (mod.getType(), includeMidi), 0, top, w, 12, juce::Justification::centred, true);
}
