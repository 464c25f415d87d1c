#pragma once

#include <juce_core/juce_core.h>

/** Content that ships with the product: the default instrument, the factory presets and the
    impulses of the space effect. The build puts it in a folder "instruments" beside the
    binaries; an installed plug-in carries it in its bundle's "Resources" folder. Any thread. */
namespace ShippedFiles
{
    /** The file or folder at `relativePath` (such as "instruments/Presets") beside the running
        binary or plug-in, in a "Resources" folder there, or beside a folder above it (eight
        levels at most); no file when there is none. */
    juce::File find (const juce::String& relativePath);

    /** A shipped impulse response by its file name (one name, no folders); no file when the
        product ships none of that name. */
    juce::File findImpulse (const juce::String& fileName);

    /** The file name of the impulse that a new space effect plays. */
    inline constexpr const char* defaultImpulseName = "Default Room.wav";
}
