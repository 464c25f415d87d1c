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
    void save (InternalPlugin& embedded, juce::ValueTree scene);

    /** Restores the processor from that child, when the scene has it; without it the
        processor keeps its present state. */
    void load (InternalPlugin& embedded, const juce::ValueTree& scene);
}
