/*
 * Builds the stutter's editor and lays it out. The constructor creates the children first and sets
 * the size last, as that leads to resized(), which places them and looks knobs up by parameter
 * index.
 */
#include "StutterUI.h"

#include "GrainOptionButtons.h"

#include "effects/rhythm/StutterProcessor.h"

StutterUI::StutterUI (StutterProcessor* p)
    : processor (p),
      thruMeter (&p->getThruNode(), "Thru"),
      stutterMeter (&p->getStutterNode(), "Stutters"),
      measureView (*p, *p, {})
{
    using S = StutterProcessor;

    for (int i = 0; i < processor->getNumParams(); ++i)
    {
        if (i < S::grainLengthIndex || i > S::fadeLengthIndex)
        {
            // The null entry keeps each knob's place in the array equal to its parameter's index,
            // which getKnob() and resized() rely on.
            knobs.add (nullptr);
            continue;
        }

        auto* knob = knobs.add (new VQ_Slider (processor->getControlParameter (i)));
        knob->sliderStyle = juce::Slider::RotaryHorizontalVerticalDrag;
        addAndMakeVisible (knob);
    }

    // The faders drive the host's "Thru" and "Stutters", which share the stages' volumes.
    thruMeter.addSliderParam (processor->getControlParameter (S::thruIndex), true);
    stutterMeter.addSliderParam (processor->getControlParameter (S::stuttersIndex), true);
    addAndMakeVisible (thruMeter);
    addAndMakeVisible (stutterMeter);
    addAndMakeVisible (measureView);

    showGrainOptionButtons (*this, gateButton, dynamicsButton, *processor);

    setSize (700, 250);
}

void StutterUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto y = (int) (h / 2 + 4);

    // At 700 × 250 the view is 632 × 117 and ends at x = 636, just left of the meters, which start
    // at 640.
    measureView.setBounds (4, 4, w - 68, h / 2 - 8);
    stutterMeter.setBounds (w - 60, 0, 30, 3 * h / 4);
    thruMeter.setBounds (w - 30, 0, 30, 3 * h / 4);

    gateButton.setBounds (4, y, 100, 25);
    dynamicsButton.setBounds (4, h / 2 + 4 + 30, 100, 25);

    // Knobs stand 80 apart from x = 150; the range matches the constructor's, so no null entry is
    // reached.
    for (int i = StutterProcessor::grainLengthIndex; i <= StutterProcessor::fadeLengthIndex; ++i)
        knobs[i]->setBounds (150 + 80 * (i - StutterProcessor::grainLengthIndex), y, 80, 80);
}

juce::Component* StutterProcessor::createNativeUI()
{
    return new StutterUI (this);
}
