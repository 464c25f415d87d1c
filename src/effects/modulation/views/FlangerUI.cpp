/*
 * Makes one slider per parameter, in index order, so that sliders[i] belongs to parameter i and
 * the layout can pick sliders by the processor's index constants. The graph and the goniometer are
 * each linked to a pair of parameters that also have bars along their edges. resized() places the
 * graph first and derives the bars, the knobs and the goniometer from its edges, so the order of
 * those steps matters.
 */
#include "FlangerUI.h"

#include "effects/modulation/FlangerProcessor.h"

FlangerUI::FlangerUI (FlangerProcessor* p)
    : processor (p),
      graph (WaveGenerator::Ptr (&p->getLFO().getGenerator())),
      goniometer (p->leftQueue, p->rightQueue)
{
    for (int i = 0; i < processor->getNumParams(); ++i)
    {
        auto* slider = sliders.add (new VQ_Slider (processor->getControlParameter (i)));
        addAndMakeVisible (slider);
        slider->refreshLabel();
    }

    addAndMakeVisible (graph);
    graph.linkXY (processor, FlangerProcessor::freqIndex, FlangerProcessor::depthIndex);
    addAndMakeVisible (goniometer);
    goniometer.linkXY (processor, FlangerProcessor::feedbackIndex, FlangerProcessor::spreadIndex);

    setWantsKeyboardFocus (false);
    setSize (500, 200);
    setTooltip ("Flanger\nA flanger creates a subtle audio doubling effect.  We use stereo spreading and feedback to heighten the effect.");
}

void FlangerUI::resized()
{
    using F = FlangerProcessor;
    const auto w = getWidth(), h = getHeight();

    graph.setBounds (15, 0, w / 2 - 20, (int) (h * 0.55));
    sliders[F::freqIndex]->setBounds (15, graph.getBottom(), graph.getWidth(), 15);
    sliders[F::depthIndex]->setBounds (graph.getX() - 15, 0, 15, graph.getHeight());

    // The knobs are as wide as a quarter of the graph, or as high as the room left under it.
    const auto r = sliders[F::freqIndex]->getBottom() + 4;
    // At 500 × 200 the graph is 230 wide and r is 129, so k is the smaller of 57 and 71; jmax
    // keeps a very low view from giving a negative size.
    const auto k = juce::jmax (0, juce::jmin (graph.getWidth() / 4, h - r));
    const int row[] { F::mixIndex, F::warpIndex, F::toneIndex, F::phaseIndex };
    for (int i = 0; i < 4; ++i)
        sliders[row[i]]->setBounds (i * k + 15, r, k, k);

    const auto d = graph.getRight() + 25;
    goniometer.setBounds (d, 0, w - d, h - 15);
    sliders[F::spreadIndex]->setBounds (goniometer.getX() - 15, 0, 15, h - 15);
    sliders[F::feedbackIndex]->setBounds (d, goniometer.getBottom(), goniometer.getWidth(), 15);
}

juce::Component* FlangerProcessor::createNativeUI()
{
    return new FlangerUI (this);
}
