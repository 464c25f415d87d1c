/*
 * Adds one slider per parameter in index order, then takes ownership of the LFO's graph and adds
 * it last, in front of the sliders.
 */
#include "LfoEffectEditor.h"

#include "effects/modulation/LfoEffectProcessor.h"

LfoEffectEditor::LfoEffectEditor (LfoEffectProcessor& effect, bool labelSliders)
{
    for (int i = 0; i < effect.getNumParams(); ++i)
    {
        auto* slider = sliders.add (new VQ_Slider (effect.getControlParameter (i)));
        addAndMakeVisible (slider);

        if (labelSliders)
            slider->refreshLabel();
    }

    graph.reset (effect.getLFO().getGraph());
    addAndMakeVisible (*graph);
}
