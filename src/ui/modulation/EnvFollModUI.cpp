/*
 * Shows an envelope follower at work and edits its settings: a scrolling graph of output and
 * input, a level meter with two range handles, and six knobs. Graph and meter fetch the follower's
 * current state whenever they need it and count a missing state as zero. The graph moves on by one
 * step per paint, so its history is made of paints, and it stops asking for frames once its values
 * have stood still long enough. The range handles write to the follower while the mouse is held.
 */
#include "EnvFollModUI.h"

#include "ui/style/StyleSheet.h"

#include "ModPainting.h"

#include <cmath>

namespace
{

    // Indexes into knobs; the order must match the params array in the EnvFollModUI constructor.
    enum { attackKnob, releaseKnob, attackSlopeKnob, releaseSlopeKnob, holdKnob, syncKnob };
}

EnvFollModUI::HistGraph::HistGraph (EnvFollMod& followerToShow)
    : follower (followerToShow)
{
    // Each frame scrolls the picture; once the values have stood still for as long as the
    // picture is wide (in 2-pixel steps), further frames would look the same.
    proxy.hasNewFrame = [this]
    {
        float output = 0.0f, input = 0.0f;
        if (auto state = follower.getCurrentState())
        {
            output = state->kindValue;
            input = state->holdTarget;
        }

        proxy.digest.add (output).add (input);
        steadyFrames = proxy.digest.changed() ? 0 : steadyFrames + 1;
        // With an image 200 pixels wide, 100 unchanged frames are still granted and the next is
        // refused; any change starts the count again at 0.
        return steadyFrames <= image.getWidth() / 2;
    };
}

void EnvFollModUI::HistGraph::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // A new size starts with an empty history; an empty size keeps the old image.
    image = juce::Image (juce::Image::RGB, getWidth(), getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (findColour (StyleSheet::deepBackgroundColourId));
}

void EnvFollModUI::HistGraph::paint (juce::Graphics& g)
{
    refreshColors();

    float output = 0.0f, input = 0.0f;
    if (auto state = follower.getCurrentState())
    {
        output = state->kindValue;
        input = state->holdTarget;
    }

    const auto iw = image.getWidth();
    const auto ih = (float) image.getHeight();
    // Moves the picture 2 pixels left: in an image 200 wide, columns 2 to 199 go to 0 to 197.
    image.moveImageSection (0, 0, 2, 0, iw - 2, image.getHeight());

    {
        juce::Graphics ig (image);
        // Clears the two freed columns and the one before them, where the new lines start. The
        // last lines ended at iw - 1, which the shift has brought to iw - 3, so the new ones join
        // on there.
        const auto cleared = juce::jmin (3, iw);
        ig.setColour (findColour (StyleSheet::deepBackgroundColourId));
        ig.fillRect (iw - cleared, 0, cleared, image.getHeight());

        // Maps 1 to 4 pixels below the top and 0 to 4 above the bottom; at a height of 100, 0.5
        // lies at 50.
        auto yOf = [ih] (float v) { return 4.0f + (1.0f - v) * (ih - 8.0f); };
        ig.setColour (findColour (StyleSheet::accentColourId));
        ig.drawLine ((float) iw - 3.0f, yOf (lastOutput), (float) iw - 1.0f, yOf (output));
        ig.setColour (findColour (StyleSheet::raisedPanelColourId));
        ig.drawLine ((float) iw - 3.0f, yOf (lastInput), (float) iw - 1.0f, yOf (input));
    }

    g.drawImage (image, getLocalBounds().toFloat());
    lastOutput = output;
    lastInput = input;

    ModPainting::paintShine (g, this);
    ModPainting::paintEdgeShading (g, *this);
}

//==============================================================================
EnvFollModUI::RangeTrigger::RangeTrigger (EnvFollMod& followerToEdit)
    : juce::Slider (juce::Slider::TwoValueVertical, juce::Slider::NoTextBox), follower (followerToEdit)
{
    setRange (-60.0, 0.0, 0.0);
    // This notification reaches valueChanged with no mouse button down, so the initial values are
    // not written back.
    setMinAndMaxValues (follower.rangeMinDb.load(), follower.rangeMaxDb.load(), juce::sendNotificationAsync);
    startTimer (50);
}

// Gives a range that is never empty. Different ends pass unchanged; ends that meet are set 1 dB
// apart: -30 and -30 give -30 to -29, 0 and 0 give -1 to 0.
juce::Range<float> EnvFollModUI::RangeTrigger::rangeFor (float lo, float hi) noexcept
{
    const auto top = juce::jmax (lo, hi);
    if (lo != top)
        return { lo, top };

    if (top >= 0.0f)
        return { -1.0f, 0.0f };
    if (top <= -60.0f)
        return { -60.0f, -59.0f };
    return { top, top + 1.0f };
}

void EnvFollModUI::RangeTrigger::valueChanged()
{
    if (! isMouseButtonDown())
        return;

    const auto r = rangeFor ((float) getMinValue(), (float) getMaxValue());
    follower.rangeMinDb = r.getStart();
    follower.rangeMaxDb = r.getEnd();
    repaint();
}

void EnvFollModUI::RangeTrigger::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (findColour (StyleSheet::deepBackgroundColourId));

    const auto state = follower.getCurrentState();
    const auto peak = state != nullptr ? state->peakLevel : 0.0f;
    // Turns the peak into decibels above -60, the bottom of the scale: 0.1 is -20 dB, so v = 40
    // and the bar fills two thirds. A peak of zero skips the logarithm and ends as an empty bar.
    const auto v = peak > 0.0f ? juce::jmax (20.0f * std::log10 (peak), -100.0f) + 60.0f : -40.0f;
    const auto bar = juce::jlimit (0.0f, 1.0f, v / 60.0f);
    g.setColour (findColour (StyleSheet::raisedPanelColourId).withAlpha (0.66f));
    g.fillRect (juce::Rectangle<float> (0.0f, h - bar * h, w, bar * h));

    g.setColour (findColour (StyleSheet::textColourId));
    for (const auto value : { getMinValue(), getMaxValue() })
    {
        const auto p = (float) valueToProportionOfLength (value);
        // The 2 pixel inset keeps the lines inside at both ends of the scale: -30 at a height of
        // 100 lies at y = 50.
        const auto y = 2.0f + (1.0f - p) * (h - 4.0f);
        g.drawLine (2.0f, y, w - 2.0f, y, 2.5f);
    }

    ModPainting::paintShine (g, this);
}

//==============================================================================
EnvFollModUI::EnvFollModUI (EnvFollMod* followerToEdit)
    : AutoModUI (followerToEdit), follower (followerToEdit), graph (*followerToEdit), range (*followerToEdit)
{
    MidiParam* params[] = { &follower->attackParam, &follower->releaseParam, &follower->attackSlopeParam,
                            &follower->releaseSlopeParam, &follower->holdParam, &follower->syncParam };
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i] = std::make_unique<VQ_Slider> (params[i]);

    addAndMakeVisible (graph);
    for (auto i : { attackKnob, releaseKnob, attackSlopeKnob, releaseSlopeKnob, holdKnob })
        addAndMakeVisible (*knobs[(size_t) i]);
    addAndMakeVisible (range);
    addAndMakeVisible (*knobs[syncKnob]);

    knobs[attackKnob]->setTooltip ("Attack Time: How quickly the envelope follower responds to increasing volume.");
    knobs[releaseKnob]->setTooltip ("Release Time: How quickly the envelope follower responds to decreasing volume.");
    knobs[holdKnob]->setTooltip ("Smooth: Additional smoothing for the envelope follower output.");
    knobs[syncKnob]->setTooltip ("Sync: Lock timing to host tempo.");
}

void EnvFollModUI::paint (juce::Graphics& g)
{
    refreshColors();
    // findColour does not ask the parent by default, so the slider needs its own copy, taken after
    // the refresh.
    copyAllExplicitColoursTo (range);

    g.setColour (findColour (StyleSheet::textColourId));
    g.setFont (juce::Font (10.0f, juce::Font::italic));
    g.drawText ("Range", range.getX() - 5, 0, range.getWidth() + 10, 20, juce::Justification::centred, true);
}

void EnvFollModUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    range.setBounds (5, 22, 20, h - 40);

    const auto x = range.getRight() + 10;
    graph.setBounds (x + 10, 0, w - x - 10, h / 2);

    // Knobs of 50 with their slopes of 24 below them, smaller where the editor is too low or
    // narrow for them (a modulator row's): the four knobs of the row and the slopes stay inside.
    const auto ky = h / 2 + 4;
    // Two thirds of the height left go to the knob and the rest to its slope; the width is shared
    // by four knobs with three gaps of 4. At 300 by 200, k = min (50, 61, 63) = 50 and s = 24; at
    // 300 by 100, k = 28 and s = 14.
    const auto k = juce::jmax (0, juce::jmin (50, (h - ky - 4) * 2 / 3, (w - x - 12) / 4));
    const auto s = juce::jmax (0, juce::jmin (24, h - ky - k - 4));
    knobs[attackKnob]->setBounds (x, ky, k, k);
    knobs[releaseKnob]->setBounds (knobs[attackKnob]->getRight() + 4, ky, k, k);
    knobs[holdKnob]->setBounds (knobs[releaseKnob]->getRight() + 4, ky, k, k);

    knobs[attackSlopeKnob]->setBounds (knobs[attackKnob]->getX() + (k - s) / 2, knobs[attackKnob]->getBottom() + 4, s, s);
    knobs[releaseSlopeKnob]->setBounds (knobs[releaseKnob]->getX() + (k - s) / 2, knobs[releaseKnob]->getBottom() + 4, s, s);

    // Right of the hold knob, never over it.
    const auto syncSize = juce::jmin (40, k);
    // At 300 by 200 the hold knob ends at 193, so three quarters of the width wins and the knob
    // sits at (225, 130). In a low editor the second limit keeps its bottom edge inside.
    knobs[syncKnob]->setBounds (juce::jmax (3 * w / 4, knobs[holdKnob]->getRight() + 4), juce::jmin (3 * h / 4 - 20, h - syncSize),
                                syncSize, syncSize);
}
