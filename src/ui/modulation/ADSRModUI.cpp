/*
 * Builds the envelope's editor: a graph, four visible knobs and a vertical trigger strip that is
 * both input meter and threshold control. The strip polls the envelope's lastInput and
 * triggerLevel on a timer and repaints when their pixel positions change; a drag writes
 * triggerLevel back. meterFraction() and levelForProportion() convert between amplitude and height
 * on one 60 dB scale, so they must be changed together.
 */
#include "ADSRModUI.h"

#include "ui/style/StyleSheet.h"

#include "ModPainting.h"

#include <cmath>
#include "ui/style/WindowShowing.h"

ADSRModUI::TriggerLevel::TriggerLevel (ADSRMod& envelope)
    : juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox), DisplayTimer (static_cast<juce::Component&> (*this)), adsr (envelope)
{
    setTooltip ("Input Trigger Threshold: Adjust the level required to trigger the envelope.");
    startTimer (50);
}

float ADSRModUI::TriggerLevel::meterFraction (float amplitude) noexcept
{
    // The scale runs from -60 dB at the bottom to 0 dB at the top: amplitude 0.1 is -20 dB, so 40
    // / 60 = 0.67 of the height. Zero has no logarithm and takes -40, which the clamp turns into
    // 0.
    const auto v = amplitude > 0.0f ? juce::jmax (20.0f * std::log10 (amplitude), -100.0f) + 60.0f : -40.0f;
    return juce::jlimit (0.0f, 1.0f, v / 60.0f);
}

float ADSRModUI::TriggerLevel::levelForProportion (double proportion) noexcept
{
    // The inverse of meterFraction(): proportion 0.5 gives -30 dB, an amplitude of about 0.032,
    // and proportion 0 gives -60 dB, which is 0.001 rather than silence.
    const auto db = 60.0f * (float) proportion - 60.0f;
    return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

void ADSRModUI::TriggerLevel::valueChanged()
{
    // Only the user's drag sets the threshold; the slider never follows the envelope.
    if (! isMouseButtonDown())
        return;

    adsr.triggerLevel = levelForProportion (valueToProportionOfLength (getValue()));
    repaint();
}

void ADSRModUI::TriggerLevel::timerCallback()
{
    // The meter and the threshold line, in pixels: a repaint only when one of them moves.
    if (! WindowShowing::isShowing (*this))
        return;

    const auto h = (float) getHeight();
    // Both values are cut to whole pixels, so changes too small to see cause no repaint.
    digest.add ((int) (meterFraction (adsr.lastInput.load()) * h)).add ((int) (meterFraction (adsr.triggerLevel.load()) * h));
    if (digest.changed())
        repaint();
}

void ADSRModUI::TriggerLevel::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (findColour (StyleSheet::deepBackgroundColourId));

    const auto input = meterFraction (adsr.lastInput.load());
    g.setColour (findColour (StyleSheet::raisedPanelColourId).withAlpha (0.66f));
    // y grows downwards, so the bar starts at h - input * h to rise from the bottom edge.
    g.fillRect (juce::Rectangle<float> (0.0f, h - input * h, w, input * h));

    const auto threshold = meterFraction (adsr.triggerLevel.load());
    g.setColour (findColour (StyleSheet::textColourId));
    g.drawLine (2.0f, (1.0f - threshold) * h, w - 2.0f, (1.0f - threshold) * h, 4.5f);

    ModPainting::paintShine (g, this);
}

//==============================================================================
ADSRModUI::ADSRModUI (ADSRMod* envelope)
    : AutoModUI (envelope), adsr (envelope), graph (envelope), trigger (*envelope)
{
    // The order fixes the indices used below: 0 to 3 are the visible row, 4 to 6 the slopes and 7
    // the sync. The envelope must not be null, as the initialisers have already dereferenced it.
    MidiParam* params[] = { &adsr->attackParam, &adsr->decayParam, &adsr->sustainParam, &adsr->releaseParam,
                            &adsr->attackSlopeParam, &adsr->decaySlopeParam, &adsr->releaseSlopeParam, &adsr->syncParam };
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i] = std::make_unique<VQ_Slider> (params[i]);

    addAndMakeVisible (graph);
    for (size_t i = 0; i < 4; ++i)
        addAndMakeVisible (*knobs[i]);
    // The sync knob is kept with its tooltip but takes no space in this layout.
    addAndMakeVisible (*knobs[7]);
    addAndMakeVisible (trigger);

    knobs[0]->setTooltip ("Attack Time");
    knobs[1]->setTooltip ("Decay Time");
    knobs[2]->setTooltip ("Sustain Level");
    knobs[3]->setTooltip ("Release Time");
    knobs[7]->setTooltip ("Sync: Lock the envelope to the host tempo.");
}

void ADSRModUI::paint (juce::Graphics& g)
{
    refreshColors();
    // findColour() does not search parent components by default, so the strip needs its own copy
    // of the colours, taken after they are refreshed.
    copyAllExplicitColoursTo (trigger);

    g.setColour (findColour (StyleSheet::textColourId));
    g.setFont (juce::Font (11.0f, juce::Font::italic));
    g.drawText ("Hit", 0, 0, trigger.getWidth(), 20, juce::Justification::centred, true);
}

void ADSRModUI::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    // At 300 by 150 the strip is 20 wide and the graph starts at x 24, 276 wide and 90 high. The
    // knobs start at y 94 with side min (56, 66) = 56, and their row of 4 * 56 + 12 = 236 is
    // centred from x 44.
    trigger.setBounds (0, 22, (int) juce::jmin (w * 0.1f, 20.0f), (int) (h - 22.0f));

    const auto gx = (float) trigger.getRight() + 4.0f;
    graph.setBounds ((int) gx, 0, (int) (w - gx), (int) (h * 0.6f));

    const auto ky = (float) graph.getBottom() + 4.0f;
    const auto side = juce::jmin (h - ky, (w - gx - 12.0f) / 4.0f);
    const auto x0 = gx + (w - gx - (4.0f * side + 12.0f)) / 2.0f;

    for (size_t i = 0; i < 4; ++i)
        knobs[i]->setBounds ((int) (x0 + (float) i * (side + 4.0f)), (int) ky, (int) side, (int) side);

    // The slope knobs exist but were never added as children, so they get empty bounds.
    for (size_t i = 4; i < 7; ++i)
        knobs[i]->setBounds ({});
}

juce::Component* ADSRMod::getEditor()
{
    // Each call allocates a new component, and no pointer to it is kept here.
    return new ADSRModUI (this);
}
