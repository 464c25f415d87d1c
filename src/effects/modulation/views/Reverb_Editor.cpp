/*
 * Lays out the reverb's knobs and keeps its two graphs enabled only while the filter is on. The
 * slider array has an entry for each parameter index, null where hasControl() says no, so lookups
 * by index hold. A change of the filter's switch arrives through filterSwitch, the processor's
 * change messages through the listener; both end in showFilterState(), which reads the parameter
 * afresh. The constructor registers with the processor and the destructor undoes it.
 */
#include "Reverb_Editor.h"

#include "effects/modulation/ReverbProcessor.h"
#include "modulation/WaveGenMod.h"
#include "ui/style/StyleSheet.h"

namespace Reverb_EditorDetail
{
    // Tells which parameters get a slider. filterEnabledIndex gets none because filterButton
    // stands for it. A parameter not named here gets a slider, which also needs bounds in
    // resized() to be seen.
    bool hasControl (int index) noexcept
    {
        switch (index)
        {
            case ReverbProcessor::freezeIndex:
            case ReverbProcessor::filterEnabledIndex:
            case ReverbProcessor::filterMixIndex:
            case ReverbProcessor::filterGainIndex:
            case ReverbProcessor::lfoSkewIndex:
            case ReverbProcessor::lfoPhaseIndex:
                return false;
            default:
                return true;
        }
    }
}

Reverb_Editor::Reverb_Editor (ReverbProcessor* p)
    : processor (p),
      filterGraph (&p->getFilter()),
      filterButton (p->getControlParameter (ReverbProcessor::filterEnabledIndex)),
      filterSwitch (*p->getControlParameter (ReverbProcessor::filterEnabledIndex), [this] (float) { showFilterState(); })
{
    for (int i = 0; i < processor->getNumParams(); ++i)
    {
        if (! Reverb_EditorDetail::hasControl (i))
        {
            // The null entry holds the place; without it the later sliders would shift to wrong
            // indexes.
            sliders.add (nullptr);
            continue;
        }

        auto* slider = sliders.add (new VQ_Slider (processor->getControlParameter (i)));
        addAndMakeVisible (slider);
    }

    // The cast yields null for a missing LFO or one of another type; the graph is then made
    // without a generator, so waveGraph itself is set either way.
    if (auto* lfo = dynamic_cast<WaveGenMod*> (processor->getFilterLFO().get()))
        waveGraph = std::make_unique<WaveGeneratorGraph> (lfo->generator);
    else
        waveGraph = std::make_unique<WaveGeneratorGraph> (nullptr);

    waveGraph->linkXY (processor->getControlParameter (ReverbProcessor::lfoFreqIndex),
                       processor->getControlParameter (ReverbProcessor::lfoAmpIndex));
    addAndMakeVisible (*waveGraph);
    addAndMakeVisible (filterGraph);
    addAndMakeVisible (filterButton);

    // No "Freeze" text button: the layout would always hide it, and its toggle reaches no parameter.
    processor->addChangeListener (this);
    processor->addFilterView();
    // ParameterAttachment sends no value when it is constructed, so the graphs take their first
    // state from this call.
    showFilterState();

    setSize (400, 200);
}

Reverb_Editor::~Reverb_Editor()
{
    processor->removeFilterView();
    processor->removeChangeListener (this);
}

void Reverb_Editor::showFilterState()
{
    const auto on = processor->getControlParameter (ReverbProcessor::filterEnabledIndex)->getParamValue() != 0.0f;
    filterGraph.setEnabled (on);
    waveGraph->setEnabled (on);
}

void Reverb_Editor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    showFilterState();
}

//==============================================================================
void Reverb_Editor::resized()
{
    using R = ReverbProcessor;
    const auto w = getWidth(), h = getHeight();

    // At 400 × 200 s is 66: the second row's knobs start at 0, 66 and 132, the first row's at 33
    // and 99, which centres the two over the three.
    const auto s = h / 3;
    sliders[R::mixIndex]->setBounds ((int) (0.5 * s), 0, s, s);
    sliders[R::sizeIndex]->setBounds ((int) (1.5 * s), 0, s, s);

    // The second row starts where the first ends, so no knob takes another's clicks.
    const auto row = s;
    sliders[R::widthIndex]->setBounds (0, row, s, s);
    sliders[R::dampingIndex]->setBounds (s, row, s, s);
    sliders[R::preDelayIndex]->setBounds (2 * s, row, s, s);

    const auto q = h / 4;
    const int filterRow[] { R::filterFreqIndex, R::filterResIndex, R::lfoFreqIndex, R::lfoAmpIndex };
    for (int i = 0; i < 4; ++i)
        sliders[filterRow[i]]->setBounds (i * q, h - q, q, q);

    filterButton.setBounds (0, 3 * h / 4 - 15, 15, 15);

    // At 400 × 200 this is 198 + 4 = 202, clear of the filter row, which ends at 4 × 50 = 200.
    const auto g = sliders[R::preDelayIndex]->getRight() + 4;
    filterGraph.setBounds (g, 0, w - g, 3 * h / 4);
    waveGraph->setBounds (g, filterGraph.getBottom(), w - g, h / 4);
}

void Reverb_Editor::paint (juce::Graphics& g)
{
    // The "Filter" strip behind the filter's switch, up to the graph.
    const auto button = filterButton.getBounds();
    const juce::Rectangle<int> strip (button.getX(), button.getY(),
                                      juce::jmax (0, filterGraph.getX() - 2 - button.getX()), button.getHeight());

    g.setColour (findColour (StyleSheet::raisedPanelColourId).withAlpha (0.25f));
    g.fillRect (strip);
    g.setColour (findColour (StyleSheet::textColourId).withAlpha (0.66f));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.drawText ("Filter", strip, juce::Justification::centred, true);
}

juce::Component* ReverbProcessor::createNativeUI()
{
    return new Reverb_Editor (this);
}
