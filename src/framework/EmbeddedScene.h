#pragma once

#include "InternalPlugin.h"

/** Saving and loading a whole embedded processor as one child of its owner's scene tree,
    named by the embedded processor's identifier ("Compressor", "MultiBandEQ", ...).

    InternalPlugin::saveToTree() also replaces the properties of the tree it writes into with
    the embedded processor's preset metadata, which would wipe what the framework and the owner
    wrote on the owner's own scene (its modulator count among them). These go through a holder
    tree instead, so the owner's scene keeps its properties and the child is the same one that
    saveToTree() would have written. */
namespace EmbeddedScene
{
    /** Writes the processor's whole state into the child of scene named by its identifier
        (replacing that child's content when it exists). */
    inline void save (InternalPlugin& embedded, juce::ValueTree scene)
    {
        juce::ValueTree holder ("holder");
        embedded.saveToTree (holder);

        const auto id = embedded.getPlugID();
        auto child = scene.getOrCreateChildWithName (id, nullptr);
        child.copyPropertiesAndChildrenFrom (holder.getChildWithName (id), nullptr);
    }

    /** Restores the processor from that child, when the scene has it; without it the
        processor keeps its present state. */
    inline void load (InternalPlugin& embedded, juce::ValueTree scene)
    {
        const auto child = scene.getChildWithName (embedded.getPlugID());
        if (! child.isValid())
            return;

        juce::ValueTree holder ("holder");
        holder.addChild (child.createCopy(), -1, nullptr);
        embedded.loadFromTree (holder);
    }
}
