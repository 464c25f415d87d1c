// The effects chain's panels (its mix, its controls, a row per effect) are built here, on the
// view side, so the effects host includes no view.
#include "framework/EffectsHost.h"

#include "DynamicControl.h"
#include "EffectRowUI.h"

namespace EffectsHostViewsDetail
{
    // The chain view's remembered layout, kept in the host's view state by view position.
    juce::Identifier widthId (int index)       { return juce::Identifier ("width" + juce::String (index)); }
    juce::Identifier controlNameId (int index) { return juce::Identifier ("controlName" + juce::String (index)); }
}

juce::Array<juce::Component*> EffectsHost::buildUIArray()
{
    juce::Array<juce::Component*> views { new EffectsMixUI(), new ControlsContainer (this) };

    for (int i = 0; i < getNumEffects(); ++i)
        if (auto slot = getSlot (i))
            views.add (slot->getEffectRowItem());

    return views;
}

juce::Component* EffectsHost::getControlComp (int index)
{
    if (index == 0)
        return new EffectsMixUI();

    if (index == 1)
        return new ControlsContainer (this);

    // A missing slot gives nothing: tearing a view off never grows the chain.
    auto slot = getSlot (index - 2);
    return slot != nullptr ? slot->getEffectRowItem() : nullptr;
}

juce::Array<juce::Component*> EffectsHost::getUIArray()
{
    auto views = buildUIArray();
    reloadUIState (views);
    return views;
}

void EffectsHost::saveUIState (juce::Array<juce::Component*> views)
{
    for (int i = 0; i < views.size(); ++i)
    {
        auto* view = views.getUnchecked (i);
        if (view == nullptr)
            continue;

        uiState.setProperty (EffectsHostViewsDetail::widthId (i), view->getWidth(), nullptr);

        if (dynamic_cast<ControlsContainer*> (view) != nullptr)
            uiState.setProperty (EffectsHostViewsDetail::controlNameId (i), view->getName(), nullptr);
    }
}

void EffectsHost::reloadUIState (juce::Array<juce::Component*> views)
{
    for (int i = 0; i < views.size(); ++i)
    {
        auto* view = views.getUnchecked (i);
        if (view == nullptr)
            break;

        view->setSize ((int) uiState.getProperty (EffectsHostViewsDetail::widthId (i), view->getWidth()), view->getHeight());

        if (auto* container = dynamic_cast<ControlsContainer*> (view); container != nullptr && uiState.hasProperty (EffectsHostViewsDetail::controlNameId (i)))
            container->setControlToView (uiState[EffectsHostViewsDetail::controlNameId (i)].toString());
    }
}
