/*
 * Lets the user draw a step sequence on a graph and set its parameters with the controls below. A
 * stroke turns pointer positions into a fraction of the sequence and a value from -1 to 1 and
 * writes them straight into the SeqMod; painting reads the curve back from the same object, so the
 * graph keeps no copy. The gesturing flag spans a stroke from press to release.
 */
#include "SeqModUI.h"

#include "ModPainting.h"
#include "WaveGeneratorGraph.h"

#include <cmath>

SeqModUI::ModGraph::ModGraph (SeqMod& sequence)
    : seq (sequence)
{
}

// Maps the height to 1 at the top and -1 at the bottom: with h at 100, a y of 25 gives 0.5 and 50
// gives 0. A drag beyond the graph is held at the nearest end.
float SeqModUI::ModGraph::valueAt (float y, float h) noexcept
{
    return h > 0.0f ? 2.0f * juce::jlimit (0.0f, 1.0f, 1.0f - y / h) - 1.0f : 0.0f;
}

void SeqModUI::ModGraph::write (juce::Point<float> position)
{
    const auto w = (float) getWidth();
    if (w <= 0.0f)
        return;

    // Set on each write and cleared in mouseUp, so the flag is up before the first value of a
    // stroke goes in.
    seq.setGesturing (true);
    seq.setAutomationData (juce::jlimit (0.0f, 1.0f, position.x / w), valueAt (position.y, (float) getHeight()));

    // The stroke shows under the pointer as it is drawn, not at the next tick.
    repaint();
}

void SeqModUI::ModGraph::mouseDown (const juce::MouseEvent& e) { write (e.position); }
void SeqModUI::ModGraph::mouseDrag (const juce::MouseEvent& e) { write (e.position); }
void SeqModUI::ModGraph::mouseUp (const juce::MouseEvent&)     { seq.setGesturing (false); }

void SeqModUI::ModGraph::paint (juce::Graphics& g)
{
    refreshColors();
    const auto w = getWidth(), h = getHeight();
    const auto fw = (float) w, fh = (float) h;
    if (w <= 0 || h <= 0)
        return;

    juce::Path sequence;
    for (int x = 0; x < w; x += 2)
    {
        // Negated because y grows downwards on the screen while the sequence's values grow
        // upwards. One point for every two pixels.
        const juce::Point<float> p ((float) x, -seq.getAutoVal ((float) x / fw));
        if (x == 0)
            sequence.startNewSubPath (p);
        else
            sequence.lineTo (p);
    }

    if (w >= 20 && sequence.getBounds().getWidth() > 0.0f)
        WaveGeneratorGraph::paintAsGraph (g, *this, sequence, { -1.0f, 1.0f });

    // An inactive sequence shows its curve only, without the dot, the hover columns or the
    // shading.
    if (! ModPainting::isActive (seq))
        return;

    const auto position = seq.getCurrentPercentage();
    const auto value = seq.getAutoVal (position);
    // Orange while not recording, red while recording a stroke, orange-red while recording without
    // one.
    const auto colour = ! seq.isRecording.load() ? juce::Colours::orange.withAlpha (0.55f)
                      : seq.gesturing.load()     ? juce::Colours::red.withAlpha (0.75f)
                                                 : juce::Colours::orangered.withAlpha (0.66f);
    // The dot is 4 pixels wide and its centre stays 4 from the sides and 8 from the top and
    // bottom: in a graph 200 wide its left edge runs from 2 to 194.
    const juce::Rectangle<float> dot (position * (fw - 8.0f) + 4.0f - 2.0f, (0.5f - 0.5f * value) * (fh - 16.0f) + 8.0f - 2.0f, 4.0f, 4.0f);
    g.setColour (colour);
    g.fillRect (dot);
    g.setColour (colour.withAlpha (1.0f));
    g.drawRect (dot, 1.0f);

    if (isMouseOver (true))
    {
        // At least one step, so that the divisions below never divide by zero.
        const auto steps = juce::jmax (1.0f, seq.stepsParam.getParamValue());
        const auto column = fw / steps;
        const auto mouseX = (float) getMouseXYRelative().x;

        for (int t = 0; (float) t < steps; ++t)
        {
            const auto x = (float) t / steps * fw;
            const auto top = (0.5f - 0.5f * seq.getAutoVal ((float) t / steps)) * fh;
            // The column under the pointer is brighter: with 4 steps over 200 pixels, a pointer at
            // 130 lights the one from 100 to 150.
            g.setColour (juce::Colours::white.withAlpha (mouseX >= x && mouseX < x + column ? 0.3f : 0.15f));
            g.fillRect (juce::Rectangle<float> (x, top, column, fh - top));
        }
    }

    ModPainting::paintShine (g, this);
    ModPainting::paintEdgeShading (g, *this);
}

//==============================================================================
SeqModUI::SeqModUI (SeqMod* sequence)
    : AutoModUI (sequence), seq (sequence), graph (*sequence)
{
    // controls[i] takes its parameter and its tip by position, and resized finds it through
    // constants such as lenStrip. The two tables, those constants and the size of controls have to
    // change together.
    MidiParam* params[] = { &seq->lenParam,  &seq->stepsParam, &seq->shapeParam, &seq->amtParam,
                            &seq->destParam, &seq->skewParam,  &seq->syncParam,  &seq->rangeParam };
    const char* tips[] = { "Sequence Length: Adjust the number of bars or beats.",
                           "Divisions: Adjust the number of steps per beat.",
                           "Slope Shape: Choose the curve shape between steps.",
                           "Slope Amount: Adjust the intensity of the slope curves.",
                           "Slope Anchor: Adjust the timing of the slope inflection point.",
                           "Shape Control: Modulate the step sequence shape.",
                           "Sync: Lock the sequence to host tempo.",
                           "Range: Adjust the vertical range of the sequence." };

    addAndMakeVisible (graph);
    for (size_t i = 0; i < controls.size(); ++i)
    {
        controls[i] = std::make_unique<VQ_Slider> (params[i]);
        controls[i]->setTooltip (tips[i]);
        addAndMakeVisible (*controls[i]);
    }

    for (auto i : { syncKnob, rangeKnob })
        if (controls[(size_t) i]->getName().isNotEmpty())
        {
            controls[(size_t) i]->setName ({});
            controls[(size_t) i]->refreshLabel();
        }

    clearButton.setButtonText ("X");
    clearButton.setTooltip ("Clear Automation: Reset all sequence steps to zero.");
    // Zero is the middle of the range, so clearing leaves a flat line at half height, repainted at
    // once.
    clearButton.onClick = [this] { seq->clearAutomation (0.0f); graph.repaint(); };
    addAndMakeVisible (clearButton);

    // Passing true also brings in presses on nested children, so touching the graph, a knob or the
    // clear button runs mouseDown below.
    addMouseListener (this, true);

    // The playing position, the hover columns and steps recorded from a parameter change
    // without any event of the graph's own: it looks again every 50 ms.
    graph.startRepaintTimer();
}

SeqModUI::~SeqModUI()
{
    removeMouseListener (this);
}

void SeqModUI::mouseDown (const juce::MouseEvent&)
{
    // Touched by hand, the sequence is the user's: the recorder's clear leaves it alone.
    seq->setWasRecorded (false);
}

void SeqModUI::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    graph.setBounds (0, 0, getWidth(), (int) (h * 0.6f));

    // Three full columns and a half one for the small knobs. At 350 by 200, a is 100, the graph is
    // 120 high, the strips start at 124 and the knobs under them are 61 high.
    const auto a = w / 3.5f;
    // Under 35 pixels of width only the graph is placed; the controls keep their last bounds.
    if (a < 10.0f)
        return;

    const auto ky = (float) graph.getBottom() + 4.0f;
    const auto knobH = h - ky - 15.0f;
    auto place = [] (VQ_Slider& c, float x, float y, float cw, float ch) { c.setBounds ((int) x, (int) y, (int) cw, (int) ch); };

    place (*controls[lenStrip], 0.0f, ky, a, 15.0f);
    place (*controls[stepsKnob], 0.0f, ky + 15.0f, a, knobH);
    // The strips and knobs do not pair up by name: destStrip stands over amtKnob and shapeStrip
    // over skewKnob.
    place (*controls[shapeStrip], 2.0f * a, ky, a, 15.0f);
    place (*controls[amtKnob], a, ky + 15.0f, a, knobH);
    place (*controls[destStrip], a, ky, a, 15.0f);
    place (*controls[skewKnob], 2.0f * a, ky + 15.0f, a, knobH);

    // Two small knobs one above the other, as high as the row under the graph allows.
    const auto small = juce::jmin (a / 2.0f - 2.0f, (h - ky) / 2.0f - 2.0f);
    // At 350 by 200 the height decides: 36 against the 48 the half column would allow.
    place (*controls[syncKnob], 3.0f * a + 2.0f, ky, small, small);
    place (*controls[rangeKnob], 3.0f * a + 2.0f, ky + small, small, small);

    // The knob row fills the width, so the clear button sits in the graph's top-right corner.
    if (graph.getHeight() > 23 && graph.getWidth() > 23)
        clearButton.setBounds (graph.getRight() - 19, 4, 15, 15);
    else
        clearButton.setBounds ({});
}
