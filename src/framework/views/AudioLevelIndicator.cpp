/*
 * Draws a stereo level meter with a fader on top, and a column of dots for MIDI activity. Both
 * work in two steps: hasNewFrame reads the current levels and reduces them to whole display steps
 * in a digest, and a repaint is wanted when that digest changes. For the stereo meter it also
 * leaves its measurements for paint, which uses them once while they are recent and otherwise
 * measures again. The falling peak markers are stored by paint, while hasNewFrame works out their
 * next place without keeping it.
 */
#include "AudioLevelIndicator.h"

#include "framework/InternalPlugin.h"
#include "ui/style/ShownInWindow.h"

#include <utility>

namespace
{
    float toDb (float linear) noexcept
    {
        // Zero has no logarithm, so silence takes the -100 dB floor directly; 0.5 gives about -6
        // dB.
        return linear > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (linear)) : -100.0f;
    }
}

AudioLevelIndicator::AudioLevelIndicator (AudioNode* n, const juce::String& name)
    : node (n)
{
    // Set before the fader is made, because addSliderParam gives this name to the fader, or takes
    // the parameter's name when this one is empty.
    setName (name);

    if (n != nullptr)
    {
        meters = ViewFeed<AudioNode::Meters>::Attachment (n->getMeterFeed());
        addSliderParam (&n->volume, true);
    }

    setWantsKeyboardFocus (false);
}

void AudioLevelIndicator::setAudioNode (AudioNode* n)
{
    node = n;
    // With no node an empty attachment replaces the old one, and hasNewFrame and paint both stop
    // at their null check.
    meters = n != nullptr ? ViewFeed<AudioNode::Meters>::Attachment (n->getMeterFeed())
                          : ViewFeed<AudioNode::Meters>::Attachment();

    if (n != nullptr)
        addSliderParam (&n->volume, true);
}

void AudioLevelIndicator::addSliderParam (MidiParam* param, bool takeScale)
{
    // Assigning here destroys any earlier fader, and a JUCE component leaves its parent when it is
    // destroyed.
    gainSlider = std::make_unique<VQ_Slider> (param);
    addAndMakeVisible (*gainSlider);

    if (param == nullptr || param->getParam() == nullptr)
        return;

    if (getName().isEmpty())
        setName (param->getName());

    if (gainSlider->getName() != getName())
    {
        gainSlider->setName (getName());
        gainSlider->refreshLabel();
    }

    gainSlider->sliderStyle = juce::Slider::LinearVertical;

    // The fader's default is the linear place of 0 on its range: unity gain for a volume.
    const auto& range = param->getMaxRange();
    // On a range of -80 to +6 dB this is 80 / 86, about 0.93. The range must not be empty, as its
    // width is the divisor.
    param->setDefaultValue ((0.0f - range.start) / (range.end - range.start), true);

    if (takeScale)
    {
        // A range may run downwards; sorting its ends keeps minDb below maxDb, which the position
        // formulas rely on.
        minDb = juce::jmin (range.start, range.end);
        maxDb = juce::jmax (range.start, range.end);
    }

    sliderVisible = true;
    // The meter's own size has not changed, so JUCE sends no resize; the new fader gets its bounds
    // from this call.
    resized();
}

void AudioLevelIndicator::setSliderVisible (bool visible)
{
    sliderVisible = visible;
    resized();
}

void AudioLevelIndicator::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (gainSlider != nullptr)
    {
        gainSlider->setBounds (0, 0, w, h);
        // In a meter narrower than 11 pixels, or no taller than 30, the fader gives way and the
        // bars show alone.
        gainSlider->setVisible (sliderVisible && w >= 11 && h > 30);
    }

    // Runs from the bottom edge to the top, so a place in the gradient equals a position on the
    // scale, and paint can look up a colour by peak position. With -80 to +6 dB, the orange stop
    // at 0.8 lies at -11.2 dB.
    gradient = juce::ColourGradient (juce::Colours::darkgreen.withAlpha (0.0f).withSaturation (0.9f), 0.0f, (float) h,
                                     juce::Colours::red, 0.0f, 0.0f, false);
    gradient.addColour (0.45, juce::Colours::green.withBrightness (0.9f).withSaturation (0.9f));
    gradient.addColour (0.6, juce::Colours::yellow.withBrightness (0.9f).withSaturation (0.9f));
    gradient.addColour (0.8, juce::Colours::orange.withBrightness (0.9f).withSaturation (0.9f));
}

float AudioLevelIndicator::levelPosition (int channel) const noexcept
{
    // Left unclamped, so a level below the scale comes out negative and paint can tell it from one
    // at the bottom. On -80 to +6 dB, a level of 0.5 gives about 0.86 and silence about -0.23. The
    // node must not be null.
    return (toDb (node->getOutputLevel (channel)) - minDb) / (maxDb - minDb);
}

float AudioLevelIndicator::peakPosition (int channel) const noexcept
{
    return juce::jlimit (0.0f, 1.0f, (toDb (node->getPeakLevel (channel)) - minDb) / (maxDb - minDb));
}

bool AudioLevelIndicator::hasNewFrame()
{
    if (node == nullptr)
        return false;

    const auto h = (float) getHeight();
    for (int channel = 0; channel < 2; ++channel)
    {
        // Measuring a level reads the node's whole ring: the frame this lets through paints
        // what was measured here.
        const auto p = levelPosition (channel);
        const auto q = peakPosition (channel);
        measured[channel] = { p, q };
        // The same step paint will take, worked out on a copy: a marker at 0.8 over a peak of 0.4
        // would move to 0.78.
        const auto hold = peakHold[channel] < q ? q : 0.95f * peakHold[channel] + 0.05f * q;
        // Positions count in whole pixels and the red tint in hundredths above 0.85, so smaller
        // changes cause no repaint; a peak of 0.875 adds 2.
        digest.add ((int) (juce::jlimit (0.0f, 1.0f, p) * h)).add ((int) (hold * h)).add ((int) (juce::jmax (0.0f, q - 0.85f) * 100.0f));
    }

    measuredAt = juce::Time::getMillisecondCounter();
    haveMeasured = true;
    return digest.changed();
}

const juce::Image& AudioLevelIndicator::fullBars()
{
    const auto w = getWidth(), h = getHeight();
    return bars.update (w, h, false, [this, w, h] (juce::Graphics& g)
    {
        g.setGradientFill (gradient);
        for (int channel = 0; channel < 2; ++channel)
            g.fillRect (barColumn (channel, (float) w).withTop (0.0f).withBottom ((float) h));
    });
}

juce::Rectangle<float> AudioLevelIndicator::barColumn (int channel, float width) noexcept
{
    // Each channel's bar: half the width less a pixel, centred on its quarter.
    const auto centre = width * (channel == 0 ? 0.25f : 0.75f);
    // A meter 20 pixels wide gets bars from 0.5 to 9.5 and from 10.5 to 19.5. Below 2 pixels the
    // thickness would be negative, hence the limit in the result.
    const auto thickness = width / 2.0f - 1.0f;
    return { centre - thickness / 2.0f, 0.0f, juce::jmax (thickness, 0.0f), 0.0f };
}

void AudioLevelIndicator::paintBar (juce::Graphics& g, const juce::Image& full, int channel, float top) const
{
    const auto h = getHeight();
    // Fractional edges grow outwards to whole pixels, so the copy is never scaled, and the cut
    // with the image keeps the source area inside it.
    const auto column = barColumn (channel, (float) getWidth()).withHeight ((float) h).getSmallestIntegerContainer().getIntersection (full.getBounds());
    if (top >= (float) h || column.isEmpty())
        return;

    // Whole rows are copied; the partly covered row at the top shows in proportion.
    const auto firstWhole = juce::jlimit (0, h, (int) std::ceil (top));
    if (firstWhole < h)
        g.drawImage (full, column.getX(), firstWhole, column.getWidth(), h - firstWhole,
                     column.getX(), firstWhole, column.getWidth(), h - firstWhole);

    // For a top of 57.25, rows from 58 down are copied whole and row 57 is drawn at 0.75 opacity.
    if (const auto share = (float) firstWhole - top; share > 0.0f && firstWhole > 0)
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.setOpacity (share);
        g.drawImage (full, column.getX(), firstWhole - 1, column.getWidth(), 1, column.getX(), firstWhole - 1, column.getWidth(), 1);
    }
}

void AudioLevelIndicator::paint (juce::Graphics& g)
{
    if (! isShownInWindow (*this) || node == nullptr)
        return;

    const auto h = (float) getHeight();
    const auto& full = fullBars();
    // Measured for this frame, not left from a refresh that painted nothing long ago.
    const auto fresh = std::exchange (haveMeasured, false) && juce::Time::getMillisecondCounter() - measuredAt < 50;

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto p = fresh ? measured[channel].level : levelPosition (channel);
        // A height of 200 and a position of 0.86 put the top at 28. Below the scale the top is the
        // bottom edge, where paintBar draws nothing.
        const auto top = p < 0.0f ? h : (1.0f - juce::jmin (p, 1.0f)) * h;
        paintBar (g, full, channel, top);

        const auto q = fresh ? measured[channel].peak : peakPosition (channel);
        auto& hold = peakHold[channel];
        // Stored here alone, so the marker falls with painted frames and not with checks that lead
        // to none.
        hold = hold < q ? q : 0.95f * hold + 0.05f * q;

        // The peak marker: two pixels tall, the bar's width and a pixel more.
        const auto bar = barColumn (channel, (float) getWidth());
        // The colour follows the current peak, while the height follows the held one.
        g.setColour (gradient.getColourAtPosition (q).withMultipliedBrightness (1.25f));
        g.fillRect (bar.expanded (0.5f, 0.0f).withY ((1.0f - hold) * h).withHeight (2.0f));

        // Nearing the top of the scale, the bar reddens.
        if (q > 0.85f && top < h)
        {
            // The tint grows from nothing at 0.85 to an alpha of 0.33 at the top of the scale.
            g.setColour (juce::Colours::red.withAlpha (juce::jlimit (0.0f, 1.0f, (q - 0.85f) * 0.33f / 0.15f)));
            g.fillRect (bar.withTop (top).withBottom (h));
        }
    }
}

//==============================================================================
MidiLevelIndicator::MidiLevelIndicator (InternalPlugin* p, bool isOutput)
    : plugin (p), output (isOutput)
{
}

float MidiLevelIndicator::level() const noexcept
{
    // The weak reference turns null once the plugin is deleted, and the level then reads as 0.
    auto* p = plugin.get();
    return p != nullptr ? (output ? p->midiOutLevel : p->midiInLevel).load (std::memory_order_relaxed) : 0.0f;
}

bool MidiLevelIndicator::hasNewFrame()
{
    // The dots' brightness, in the steps a colour can show.
    digest.add ((int) (level() * 255.0f * 12.0f));
    return digest.changed();
}

void MidiLevelIndicator::paint (juce::Graphics& g)
{
    // The width check also protects the division by it below.
    if (plugin == nullptr || getWidth() <= 0)
        return;

    auto level = this->level();
    // As many dots as squares fit in the column, within 4 to 12: 10 by 100 pixels gives ten dots,
    // 10 pixels apart.
    const auto n = juce::jlimit (4, 12, getHeight() / getWidth());
    const auto d = (float) getHeight() / (float) n;
    const auto s = d - 1.0f;
    const auto x = (float) (getWidth() / 2) - d / 2.0f + 0.5f;

    for (int i = 1; i <= n; ++i)
    {
        const auto y = (float) getHeight() - (float) i * d;
        // Each dot from the bottom up takes a share of 1 / n. With ten dots and a level of 0.25,
        // two are fully lit, the third is at half and the rest are black.
        g.setColour (juce::Colours::yellow.withMultipliedBrightness (juce::jlimit (0.0f, 1.0f, level / (1.0f / (float) n))));
        g.fillEllipse (x, y + 0.5f, s, s);
        level -= 1.0f / (float) n;
    }
}
