#pragma once

#include "RenderOptions.h"

#include "framework/InternalPlugin.h"

namespace lumenara::render
{

/** The parameter that --param names: the one with that identifier, else the only one with
    that shown name. The failure names the known parameters, or the identifiers of the
    parameters that share the name. */
juce::Result findParameter (const InternalPlugin& processor, const juce::String& name, MidiParam*& found);

/** Ties each assignment to its parameter's identifier before anything is loaded, so that a
    name the processor gives another parameter later (an effect macro takes its effect's
    control's name once the effect loads) still reaches the parameter it named. A name the
    processor does not know is refused, unless more parameters may come (an effect, a preset
    or a state still to load): it is then looked up again after the loads. */
juce::Result resolveParameterNames (const InternalPlugin& processor, std::vector<ParameterAssignment>& assignments,
                                    bool namesMayComeWithLoads);

/** Checks that every assignment names a parameter and lies within its range as it is now,
    then sets each parameter to its plain value (in its own units), announced as a host would.
    Sets nothing when any assignment fails; the failure is one line naming the parameter's
    range, or the known parameters. */
juce::Result applyParameters (InternalPlugin& processor, const std::vector<ParameterAssignment>& assignments);

/** One line per parameter: index, identifier, shown name, range ("MIN to MAX"), units and
    value, separated by tabs. Every number is printed so that it reads back as the same value,
    so the printed bounds and values are all accepted by --param. */
juce::String describeParameters (const InternalPlugin& processor);

/** The shortest decimal text that reads back as exactly v ("0.015625", "20000", "-100"). */
juce::String exactNumber (float v);

} // namespace lumenara::render
