#pragma once

#include "RenderOptions.h"

#include "framework/InternalPlugin.h"

namespace lumenara::render
{

/** The processor's parameter with this shown name, else with this identifier; null if none. */
MidiParam* findParameter (const InternalPlugin& processor, const juce::String& name);

/** Whether every assignment names a parameter of the processor and lies within its range; the
    failure is one line naming the known parameters, or the parameter's range. */
juce::Result checkParameters (const InternalPlugin& processor, const std::vector<ParameterAssignment>& assignments);

/** Checks the assignments, then sets each parameter to its plain value (in its own units),
    announced as a host would. Sets nothing when any assignment fails the check. */
juce::Result applyParameters (InternalPlugin& processor, const std::vector<ParameterAssignment>& assignments);

/** One line per parameter: index, shown name, range, units and value, separated by tabs. */
juce::String describeParameters (const InternalPlugin& processor);

} // namespace lumenara::render
