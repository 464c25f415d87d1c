/*
 * Builds one slider for each processor parameter and a filter graph and an LFO graph for each
 * delay line, then lays them out by parameter offset. The constructor creates the children,
 * registers for the processor's change messages and sizes the view. From then on a change message
 * leads through refreshUI, which picks the vertical parameter of the filter pads, to resized,
 * which places everything. Both ask usesFilterGain, so pad and sliders agree on whether gain is in
 * use.
 */
#include "DelayUI.h"

#include "effects/modulation/DelayLine.h"
#include "effects/modulation/DelayProcessor.h"
#include "modulation/WaveGenMod.h"

DelayUI::DelayUI (DelayProcessor* p)
    : processor (p)
{
    // Sliders are added in parameter order, so a slider's index is its parameter's index; resized
    // and getSlider rely on this.
    for (int i = 0; i < processor->getNumParams(); ++i)
    {
        auto* slider = sliders.add (new VQ_Slider (processor->getControlParameter (i)));
        const auto label = labelFor (processor->getControlParameter (i)->getName());
        if (label != slider->getName())
        {
            slider->setName (label);
            slider->refreshLabel();
        }
        addAndMakeVisible (slider);
    }

    for (int line = 0; line < DelayProcessor::numLines; ++line)
    {
        auto* filterGraph = filterGraphs.add (new FilterGraph (&processor->getLine (line).filter));
        addAndMakeVisible (filterGraph);
        filterGraph->fadeOnHover = true;
        filterGraph->refreshUI();

        // The processor fixes each line's LFO in the slot of the line's number; a slot that
        // lost it (a damaged scene) shows an empty graph until the processor puts it back.
        WaveGenerator::Ptr generator;
        if (auto* lfo = dynamic_cast<WaveGenMod*> (processor->getMod (line).get()))
            generator = lfo->generator;

        auto* lfoGraph = lfoGraphs.add (new WaveGeneratorGraph (generator));
        lfoGraph->linkXY (&processor->lineParam (line, DelayProcessor::lfoFreqOffset),
                          &processor->lineParam (line, DelayProcessor::lfoAmountOffset));
        addAndMakeVisible (lfoGraph);
        lfoGraph->refreshUI();
    }

    processor->addChangeListener (this);
    // setSize runs resized at once, and that indexes the sliders and graphs, so they must all
    // exist by now. refreshUI then binds the filter pads and lays out a second time.
    setSize (750, 400);
    refreshUI();
}

DelayUI::~DelayUI()
{
    // The processor outlives the editor and would otherwise go on calling a deleted listener.
    processor->removeChangeListener (this);
}

// The number goes first, then the prefix: "LFO F 1" becomes "LFO F" and then "F", while "Mix 2"
// becomes "Mix". A name with neither passes unchanged.
juce::String DelayUI::labelFor (const juce::String& parameterName)
{
    auto label = parameterName;
    if (label.endsWith (" 1") || label.endsWith (" 2"))
        label = label.dropLastCharacters (2);
    if (label.startsWith ("LFO "))
        label = label.substring (4);
    return label;
}

bool DelayUI::usesFilterGain (int line) const
{
    return processor->lineParam (line, DelayProcessor::filterGainOffset).isEnabled();
}

void DelayUI::refreshUI()
{
    for (int line = 0; line < DelayProcessor::numLines; ++line)
    {
        using D = DelayProcessor;
        auto& y = processor->lineParam (line, usesFilterGain (line) ? D::filterGainOffset : D::resOffset);
        filterGraphs[line]->linkXY (&processor->lineParam (line, D::freqOffset), &y);
    }

    // The view's size has not changed, so JUCE would not lay it out by itself; the call is needed
    // to show or hide the gain sliders and share out their row again.
    resized();
}

void DelayUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshUI();
}

void DelayUI::resized()
{
    using D = DelayProcessor;
    const auto w = getWidth(), h = getHeight();
    if (w < 100 || h < 200)
        return;

    // At the initial 750 by 400, rowH is 20, span 700, colW 175, eighth 87 and sixteenth 43. The
    // 50 pixels kept out of span hold the dry and wet sliders.
    const auto rowH = juce::jmin (h / 12, 20);
    const auto span = w - 50;
    const auto colW = span / 4, eighth = span / 8, sixteenth = span / 16;

    auto slider = [this] (int line, int offset) { return sliders[D::firstLineIndex + line * D::parametersPerLine + offset]; };

    for (int line = 0; line < D::numLines; ++line)
    {
        // With a span of 700 the second line starts at 354, four pixels after the first one's two
        // columns end at 350.
        const auto x = line == 0 ? 0 : (int) ((span - 8) * 0.5 + 8);

        slider (line, D::mixOffset)->setBounds (x, 0, colW, rowH);
        slider (line, D::feedbackOffset)->setBounds (x + colW, 0, colW, rowH);
        slider (line, D::panOffset)->setBounds (x, rowH, colW, rowH);
        slider (line, D::timeOffset)->setBounds (x + colW, rowH, colW, rowH);

        auto& graph = *filterGraphs[line];
        // Six rows are kept from the height: two above the graph, one below it and three for the
        // LFO strip. At 400 high the graph runs from 40 to 320, its sliders to 340 and the LFO
        // strip from 348 to 398.
        graph.setBounds (x, slider (line, D::timeOffset)->getBottom(), 2 * colW, h - 6 * rowH);

        const auto gain = usesFilterGain (line);
        auto* gainSlider = slider (line, D::filterGainOffset);
        // A hidden gain slider keeps its old bounds; frequency and resonance then take half of the
        // row each instead of a third.
        gainSlider->setVisible (gain);

        if (gain)
        {
            const auto third = (2 * colW) / 3;
            slider (line, D::freqOffset)->setBounds (graph.getX(), graph.getBottom(), third, rowH);
            slider (line, D::resOffset)->setBounds (graph.getX() + third, graph.getBottom(), third, rowH);
            gainSlider->setBounds (graph.getX() + (4 * colW) / 3, graph.getBottom(), third, rowH);
        }
        else
        {
            slider (line, D::freqOffset)->setBounds (graph.getX(), graph.getBottom(), colW, rowH);
            slider (line, D::resOffset)->setBounds (graph.getX() + colW, graph.getBottom(), colW, rowH);
        }

        auto& lfo = *lfoGraphs[line];
        // The graph starts an eighth in, which leaves room for two sliders of a sixteenth on its
        // left; two more follow on its right.
        lfo.setBounds (x + eighth, slider (line, D::freqOffset)->getBottom() + 8, colW, 50);
        slider (line, D::lfoFreqOffset)->setBounds (x, lfo.getY(), sixteenth, lfo.getHeight());
        slider (line, D::lfoAmountOffset)->setBounds (x + sixteenth, lfo.getY(), sixteenth, lfo.getHeight());
        slider (line, D::lfoSkewOffset)->setBounds (lfo.getRight(), lfo.getY(), sixteenth, lfo.getHeight());
        slider (line, D::lfoPhaseOffset)->setBounds (lfo.getRight() + sixteenth, lfo.getY(), sixteenth, lfo.getHeight());
    }

    // "Enabled" has no place: the slot's own switch serves it.
    const auto& first = *filterGraphs[0];
    sliders[D::dryIndex]->setBounds (w - 42, first.getY(), 20, first.getHeight());
    sliders[D::wetIndex]->setBounds (w - 22, first.getY(), 20, first.getHeight());
}

juce::Component* DelayProcessor::createNativeUI()
{
    return new DelayUI (this);
}
