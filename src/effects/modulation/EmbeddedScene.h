#pragma once

#include "framework/InternalPlugin.h"

/** A processor that an effect embeds, kept in the effect's own scene as a child named by its
    identifier ("AutoFilter", "MultiBandEQ").

    The framework's saveToTree also replaces the properties of the tree it saves into with the
    embedded processor's preset metadata, which would wipe the properties the effect's scene
    already holds (its modulator count among them), and loadFromTree takes every property of
    the tree as the embedded processor's metadata. Going through a tree of its own keeps the
    child's format and leaves the effect's properties alone. */
namespace EmbeddedScene
{
    /** Writes the processor's whole state as the scene's child of its identifier, replacing
        one already there. */
    void save (InternalPlugin& embedded, juce::ValueTree scene);

    /** Loads the processor from the scene's child of its identifier, when there is one. */
    void load (InternalPlugin& embedded, const juce::ValueTree& scene);
}
