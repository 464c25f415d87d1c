/*
 * Puts the equaliser's own editor beside a narrow column of two switches and two knobs, each bound
 * to a processor parameter at construction. The constructor creates the children, and its closing
 * setSize brings on the first layout.
 */
#include "ZestoraProcessorUI.h"

#include "effects/dynamics/ZestoraProcessor.h"

ZestoraProcessorUI::ZestoraProcessorUI (ZestoraProcessor* p)
    : processor (p),
      limitButton (p->getControlParameter (ZestoraProcessor::useLimiterIndex)),
      filterButton (p->getControlParameter (ZestoraProcessor::filterMixIndex)),
      qKnob (p->getControlParameter (ZestoraProcessor::qIndex)),
      mixKnob (p->getControlParameter (ZestoraProcessor::mixIndex))
{
    for (auto* knob : { &qKnob, &mixKnob })
    {
        knob->forceRotary = true;
        addAndMakeVisible (knob);
    }

    equaliserView.reset (processor->getEqualiser().createNativeUI());
    addAndMakeVisible (*equaliserView);

    // The switches come last, so they lie in front.
    addAndMakeVisible (limitButton);
    addAndMakeVisible (filterButton);

    // Has to follow the creation of equaliserView: setSize calls resized at once, and that
    // dereferences the pointer.
    setSize (670, 280);
}

ZestoraProcessorUI::~ZestoraProcessorUI()
{
    equaliserView.reset();
}

void ZestoraProcessorUI::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    equaliserView->setBounds (0, 4, (int) (w - 58.0f), (int) (h - 4.0f));
    const auto x = (float) equaliserView->getRight() + 4.0f;

    limitButton.setBounds ((int) x, 4, 50, 22);
    filterButton.setBounds ((int) x, limitButton.getBottom(), 50, 22);

    // The knobs share the height left under the switches, less a 4 px gap between them and one
    // below: at 280 high, top is 52 and knobH (280 - 52 - 8) / 2 = 110.
    const auto top = (float) filterButton.getBottom() + 4.0f;
    const auto knobH = (h - top - 8.0f) / 2.0f;
    qKnob.setBounds ((int) x, (int) top, (int) (w - x - 4.0f), (int) knobH);
    mixKnob.setBounds ((int) x, (int) (top + knobH + 4.0f), (int) (w - x - 4.0f), (int) knobH);
}

juce::Component* ZestoraProcessor::createNativeUI()
{
    return new ZestoraProcessorUI (this);
}
