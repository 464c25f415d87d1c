#pragma once

#include <juce_core/juce_core.h>

namespace lumenara::test
{
    /** The temporary folder this test program runs in; the per-user and machine-wide roots
        and the desktop are subfolders of it (set before any test starts). */
    juce::File getTestRoot();

    /** A fresh, empty folder below the test root for one test. */
    juce::File makeTempFolder (const juce::String& name);

    /** The files below a folder, at any depth, as sorted paths from it; links are not followed. */
    juce::StringArray filesBelow (const juce::File& root);

    /** The third-party SFZ material shipped beside the project. */
    juce::File getSharedTestData (const juce::String& relativePath = {});

    juce::File getBinaryDir();
}
