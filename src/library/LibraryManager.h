#pragma once

#include <juce_core/juce_core.h>

/** The process-wide catalogue of the user's content (presets, packs, samples, tracks). One
    exists per process, owned by the shared data. */
class LibraryManager
{
public:
    LibraryManager() = default;

    JUCE_DECLARE_NON_COPYABLE (LibraryManager)
};
