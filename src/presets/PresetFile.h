#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/** The ".fx" preset file: XML of a value tree "Preset" whose attributes are the preset's
    metadata plus "product_name", "product_version", "preset_name" and "state" (the processor's
    host state as lower-case hex pairs separated by single spaces), with one child "asset".

    Reading never trusts the file: only a regular file of a size a preset can have is read, a
    root that is not a "Preset" with attributes is refused, and the state must decode to bytes.
    Nothing here deletes a file that cannot be read; the caller reports and keeps it. Writing
    replaces the file atomically. Any thread. */
namespace PresetFile
{
    /** The largest file read: a state of the largest size a processor reads, as hex text. */
    inline constexpr juce::int64 maxFileBytes = juce::int64 (3) * 256 * 1024 * 1024 + 1024 * 1024;

    /** The tree a file holds for metadata, a state and a preset name: every property of meta
        except "owned" and "state" (names compared ignoring case), then "state" and
        "preset_name"; a copy of meta's "asset" child, or an empty "asset". */
    juce::ValueTree build (const juce::ValueTree& meta, const juce::MemoryBlock& state, const juce::String& presetName);

    /** Lower-case hex pairs separated by single spaces. */
    juce::String encodeState (const juce::MemoryBlock& state);

    /** The bytes of a tree's "state" (any separator, either letter case); false when none. */
    bool decodeState (const juce::ValueTree& preset, juce::MemoryBlock& state);

    /** Writes the tree as XML (the toolkit's default text format) in place of the file, with
        no moment in which the file is missing or half written. */
    juce::Result write (const juce::ValueTree& preset, const juce::File& file);

    /** Reads a file into a "Preset" tree; the result names the file and what is wrong with it. */
    juce::Result read (const juce::File& file, juce::ValueTree& preset);
}
