/*
 * Draws a feedback picture: a refresh takes new values from the processor's queue, winds them into
 * a path and strokes it over a faded, transformed copy of the previous picture. Two images
 * alternate, one read while the other is written. Angle, speed, last point, colour and transform
 * are members that carry over between refreshes, so the spiral resumes at the angle where it
 * stopped, and the order of the steps in refreshGraph matters.
 */
#include "CircleScope.h"

#include "effects/modulation/RingModProcessor.h"
#include "ui/style/ImagePixelLoops.h"

CircleScope::CircleScope (RingModProcessor* p)
    : XY_Graph (p, RingModProcessor::freqIndex, RingModProcessor::mixIndex),
      processor (p)
{
    setOpaque (true);

    // The picture changes on every frame: the base lays ground, picture and glare together
    // row by row instead of blending them over the view one after another.
    keepsPicture = true;
}

// Each value takes one small random step and is held in its range. yValue tilts only the
// saturation: at 1 the step lies between -0.0375 and 0.0625, at 0 between -0.0625 and 0.0375, so a
// high value tends towards stronger colour.
void CircleScope::drift (float yValue)
{
    auto& random = juce::Random::getSystemRandom();
    const auto r = [&random] { return random.nextFloat(); };

    fade       = juce::jlimit (0.6f, 0.9f, fade + 0.01f * (0.5f - r()));
    hueSpeed   = juce::jlimit (-0.025f, 0.025f, hueSpeed + 0.015f * (0.5f - r()));
    saturation = juce::jlimit (0.0f, 1.0f, saturation + 0.1f * ((yValue - 0.5f) * 0.25f + 0.5f - r()));
    zoomStep   = juce::jlimit (-0.02f, 0.1f, zoomStep + 0.005f - 0.01f * r());
    rotation   = juce::jlimit (-0.04f, 0.04f, rotation + 0.005f - 0.01f * r());
}

juce::Path CircleScope::buildTrail (int n, juce::Point<float> centre, float radius)
{
    juce::Path trail;
    // The caller has already taken these few values from the queue, so they are dropped; angle and
    // lastPoint stay as they were.
    if (n < 10)
        return trail;

    // At most maxTrailPoints points: the oldest values of the batch lie on the transformed
    // (turned, zoomed) picture, the newest on the live circle.
    const auto step = juce::jmax (n / maxTrailPoints, 1);
    for (int i = 0; i < n; i += step)
    {
        const auto u = i < (int) displayBuffer.size() ? displayBuffer[(size_t) i] : 0.0f;
        angle += angularSpeed;

        const auto p0 = centre + juce::Point<float> (std::cos (angle), std::sin (angle)) * (radius * u);
        // Age is 1 at the first value and falls towards 0: with n = 100, the value at i = 25 lies
        // three quarters of the way to its transformed place.
        const auto age = 1.0f - (float) i / (float) n;
        const auto p = p0 + (p0.transformedBy (transform) - p0) * age;

        if (i == 0)
            trail.startNewSubPath (p);
        else
            trail.lineTo (p);

        lastPoint = p;
    }

    return trail;
}

void CircleScope::refreshGraph()
{
    const auto* xParam = getXParam();
    const auto* yParam = getYParam();
    const auto x = xParam != nullptr ? xParam->getValue() : 0.0f;
    const auto y = yParam != nullptr ? yParam->getValue() : 0.0f;

    auto& target = showSecondImage ? graphImage : secondImage;
    const auto& shown = showSecondImage ? secondImage : graphImage;
    const auto w = (float) target.getWidth(), h = (float) target.getHeight();

    auto& transport = sharedData->playHead;
    const auto position = transport.getPosition();
    const auto playing = position.hasValue() && position->getIsPlaying();
    // Without a position from the host the transport counts as standing, so the drift then runs on
    // every refresh.
    if (transport.getCurrentBeat() == 1 || ! playing)
        drift (y);

    colour = colour.withRotatedHue (x * hueSpeed).withSaturation (saturation).withAlpha (1.0f);

    // The spiral keeps turning: close to a standstill it turns the other way.
    const auto d = angularSpeed + 0.0005f - 0.001f * juce::Random::getSystemRandom().nextFloat();
    // A speed of 0.00008 becomes -0.0008, which takes it out of the standstill band. The limit
    // also cuts the initial 0.2 down to 0.005 at the first refresh.
    angularSpeed = std::abs (d) <= 0.0001f ? -10.0f * d : juce::jlimit (-0.005f, 0.005f, d);

    auto& queue = *processor->displayQueue;
    const auto n = juce::jmin (queue.getNumReady(), (int) displayBuffer.size());
    if (n > 0)
        queue.readFrom (displayBuffer.data(), n);

    const juce::Point<float> centre (w / 2.0f, h / 2.0f);
    // buildTrail overwrites lastPoint, so the old end is kept here for the gradient. It also reads
    // transform before the new one is set below, and so works with that of the previous refresh.
    const auto first = lastPoint;
    const auto trail = buildTrail (n, centre, juce::jmin (h / 4.0f, w / 4.0f));

    transform = juce::AffineTransform::rotation (rotation * juce::MathConstants<float>::halfPi, centre.x, centre.y)
                    .scaled (1.0f + zoomStep, 1.0f + zoomStep, centre.x, centre.y);
    ImagePixelLoops::fadeUnderTransformed (target, shown, transform, fade, 1.0f);
    {
        juce::Graphics g (target);

        // An empty path has no extent and is not stroked, but the faded picture is still shown.
        const auto bounds = trail.getBounds();
        if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        {
            const auto trailColour = colour.withMultipliedAlpha (fade);
            g.setGradientFill (juce::ColourGradient (trailColour, first, colour, lastPoint, true));
            g.strokePath (trail, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

            g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, centre,
                                                     colour.withRotatedHue (0.2f), { w / 4.0f, h / 4.0f }, true));
            g.strokePath (trail, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
    }

    showSecondImage = ! showSecondImage;
    pictureChanged();
}
