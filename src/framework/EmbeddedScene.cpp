/*
 * Moves an embedded processor's state between its owner's scene and a temporary tree, the only one
 * the processor itself touches.
 */
#include "framework/EmbeddedScene.h"

namespace EmbeddedScene
{

void save (InternalPlugin& embedded, juce::ValueTree scene)
{
    juce::ValueTree holder ("holder");
    embedded.saveToTree (holder);

    const auto id = embedded.getPlugID();
    auto child = scene.getOrCreateChildWithName (id, nullptr);
    child.copyPropertiesAndChildrenFrom (holder.getChildWithName (id), nullptr);
}

void load (InternalPlugin& embedded, const juce::ValueTree& scene)
{
    const auto child = scene.getChildWithName (embedded.getPlugID());
    if (! child.isValid())
        return;

    juce::ValueTree holder ("holder");
    // A copy, because a ValueTree node can have only one parent and child still belongs to scene.
    holder.appendChild (child.createCopy(), nullptr);
    embedded.loadFromTree (holder);
}

}
