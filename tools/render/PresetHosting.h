#pragma once

#include "framework/InternalPlugin.h"

namespace lumenara::render
{

/** The processor's presets as the renderer's user meets them. Message thread. */

/** One line per preset, "PACK<TAB>NAME" ("-" for a preset in no pack), in the list's order;
    the list is read from disk first. */
juce::String describePresets (InternalPlugin& processor);

/** Fails, naming the known presets, when the processor has no preset of that name. */
juce::Result checkPresetName (InternalPlugin& processor, const juce::String& name);

/** Fails, saying why, when a preset of that name could not be saved: a name that is nothing
    but blanks and characters no file name may hold, or a per-user Presets folder that cannot
    be written. Checked before a render, so that a render is not thrown away at its end. */
juce::Result checkPresetNameToSave (InternalPlugin& processor, const juce::String& name);

/** Loads the preset asked for; without one, the processor's default preset as a host's first
    block would (unless a state or an instrument was given). Returns once the load has been
    handed to the processor; the caller waits for it to be applied. */
juce::Result loadPresetForRender (InternalPlugin& processor, const juce::String& name, bool stateOrInstrumentGiven);

/** Saves the current state as the user preset name; the file written, or the failure. */
juce::Result savePresetAfterRender (InternalPlugin& processor, const juce::String& name, juce::File& written);

} // namespace lumenara::render
