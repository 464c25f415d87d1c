/*
 * Fills its area with a grid of knobs tied to the chain of the surrounding rack control. The first
 * layout that finds the control shares its referencer and listens to it; later change messages
 * hand the current chain to the knobs.
 */
#include "KnobContainer.h"

#include "DynamicControl.h"

KnobContainer::KnobContainer()
{
    setName ("Knobs");
    setComponentID ("Control" + juce::String (2));
    setFocusContainerType (FocusContainerType::focusContainer);
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (false, true);
    setSize (200, 100);
}

KnobContainer::~KnobContainer()
{
    removeAllChildren();
    if (referencer != nullptr)
        referencer->removeChangeListener (this);
    referencer = nullptr;
    knobs.clear();
}

void KnobContainer::resized()
{
    if (referencer == nullptr)
    {
        // The lookup waits for a layout because a container under construction has no parent.
        // Until it succeeds, each new layout tries again.
        auto* control = findParentComponentOfClass<DynamicControl>();
        if (control == nullptr || control->getReferencer() == nullptr)
            return;

        referencer = control->getReferencer();
        referencer->addChangeListener (this);
    }

    auto* host = referencer->effectsHost.get();
    if (host == nullptr)
        return;

    // A size of 200 by 104 gives 3 columns and 2 rows, so knob 4 sits at (52, 52). With no columns
    // n is 0, and the loop's division by columns is not reached.
    const auto columns = getWidth() / pitch, rows = getHeight() / pitch;
    const auto n = juce::jmax (0, columns * rows);

    for (int j = 0; j < n; ++j)
    {
        if (j >= knobs.size())
        {
            auto* knob = knobs.add (new VQ_Slider (host->getMidiParam (j)));
            knob->linkedParams = host;
            addAndMakeVisible (knob);
        }

        auto* knob = knobs[j];
        knob->setVisible (true);
        knob->setBounds ((j % columns) * pitch, (j / columns) * pitch, knobSize, knobSize);
    }

    // Surplus knobs are only hidden, so a larger grid shows the same ones again.
    for (int j = n; j < knobs.size(); ++j)
        knobs[j]->setVisible (false);
}

void KnobContainer::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (referencer == nullptr || source != referencer.get())
        return;

    if (auto* host = referencer->effectsHost.get())
        for (auto* knob : knobs)
            knob->linkedParams = host;
}
