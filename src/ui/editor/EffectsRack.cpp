/*
 * Keeps a row of panels matched by index to the slots of a chain that may vanish at any time. A
 * panel gets its slot when it is added; a change message from the referencer or a new host then
 * rebinds the existing panels through refreshUI().
 */
#include "EffectsRack.h"

EffectsRack::EffectsRack (EffectsHost* host)
{
    referencer->setEffectsHost (host);

    setName ("Effects Rack");
    setComponentID ("Control5");
    setFocusContainerType (FocusContainerType::focusContainer);
    setWantsKeyboardFocus (false);
    setInterceptsMouseClicks (false, true);

    for (int i = 0; i < defaultNumPanels; ++i)
        addPanel();

    referencer->addChangeListener (this);
    refreshUI();
    setSize (400, 200);
}

EffectsRack::~EffectsRack()
{
    referencer->removeChangeListener (this);

    while (! panels.isEmpty())
        panels.removeLast();
}

void EffectsRack::addPanel()
{
    auto* host = referencer->effectsHost.get();
    if (host == nullptr)
        return;

    // The current count is the index of the panel about to be added, so a fifth panel takes slot
    // 4.
    auto slot = host->getPluginRef (panels.size());
    if (slot == nullptr)
        return;

    addAndMakeVisible (panels.add (new EffectPanel (slot)));
}

void EffectsRack::refreshUI()
{
    auto* host = referencer->effectsHost.get();
    if (host == nullptr)
        return;

    // From the last panel down, so a short chain grows to the panel count in one step.
    for (int i = panels.size(); --i >= 0;)
        panels[i]->setPluginReferencer (host->getPluginRef (i).get());
}

void EffectsRack::setNumEffectsToView (int n)
{
    n = juce::jmax (0, n);

    while (panels.size() < n)
    {
        // addPanel() reports nothing, so an unchanged count is the only sign that it gave up;
        // without this test the loop would never end.
        const auto before = panels.size();
        addPanel();
        if (panels.size() == before)
            break;   // no live chain to take slots from
    }

    while (panels.size() > n)
        panels.removeLast();
}

void EffectsRack::setEffectHost (EffectsHost* host)
{
    referencer->setEffectsHost (host);
    refreshUI();
}

void EffectsRack::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == referencer.get())
        refreshUI();
}

void EffectsRack::resized()
{
    if (panels.isEmpty())
        return;

    // The fractional width keeps rounding from piling up: 402 pixels for 4 panels put them at 0,
    // 100, 201 and 301.
    const auto w = (double) getWidth() / panels.size();
    for (int i = 0; i < panels.size(); ++i)
        panels[i]->setBounds ((int) (w * i), 0, (int) w, getHeight());
}
