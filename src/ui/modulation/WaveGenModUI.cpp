/*
 * Builds and lays out the LFO editor. The constructor fills the knob array in a fixed order, and
 * resized places the knobs by position: the first four large, the last two small. The graph is
 * linked to the same frequency and amplitude parameters as the first two knobs.
 */
#include "WaveGenModUI.h"

WaveGenModUI::WaveGenModUI (WaveGenMod* lfo)
    : AutoModUI (lfo), graph (lfo->generator)
{
    // Both tables run in step with the knobs array: entry i supplies the parameter and tooltip of
    // knob i, so a change of order must be made in both.
    MidiParam* params[] = { &lfo->freqParam, &lfo->ampParam, &lfo->skewParam, &lfo->phaseParam, &lfo->syncParam, &lfo->rangeParam };
    const char* tips[] = { "Frequency: Adjust the speed of the LFO.", "Amplitude: Adjust the depth of the modulation.",
                           "Skew: Adjust the symmetry of the waveform.", "Phase: Adjust the starting point of the waveform.",
                           "Sync: Lock the LFO to host tempo.", "Range: Adjust the vertical range of the modulation." };

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        knobs[i] = std::make_unique<VQ_Slider> (params[i]);
        addAndMakeVisible (*knobs[i]);
        knobs[i]->setTooltip (tips[i]);

        // Unnamed, a knob labels itself with its parameter's name.
        if (knobs[i]->getName().isNotEmpty())
        {
            knobs[i]->setName ({});
            knobs[i]->refreshLabel();
        }
    }

    addAndMakeVisible (graph);
    graph.linkXY (&lfo->freqParam, &lfo->ampParam);
}

void WaveGenModUI::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    graph.setBounds (0, 0, getWidth(), (int) (h * 0.6f));

    // The knobs, their names included, fit under the graph rather than past the editor's
    // bottom, where a short modulator row would cut their names off.
    const auto ky = graph.getBottom() + 4;
    // Four large knobs and a half-width column make 4.5 knob widths. At 450 by 200, ky is 124 and
    // the height limits a to 76; at 450 by 300 the width limits it to 100.
    const auto a = juce::jmin (w / 4.5f, h - (float) ky);
    if (a < 10.0f)
        return;

    for (size_t i = 0; i < 4; ++i)
        knobs[i]->setBounds ((int) ((float) i * a), ky, (int) a, (int) a);

    // With a = 100 and ky = 184, both are 48 wide, start at x 402 and sit at y 184 and 232, so
    // they stack without overlap and end at 450.
    const auto small = (int) (a / 2.0f - 2.0f);
    const auto sx = (int) (4.0f * a + 2.0f);
    knobs[4]->setBounds (sx, ky, small, small);
    knobs[5]->setBounds (sx, (int) ((float) ky + a / 2.0f - 2.0f), small, small);
}

// Each call allocates a fresh editor and keeps no pointer to it, so deleting it falls to the
// caller.
juce::Component* WaveGenMod::getEditor()
{
    return new WaveGenModUI (this);
}
