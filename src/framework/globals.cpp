/*
 * Settles where the shared folders lie, how a frequency maps to a 0..1 position, and which file
 * extensions count as audio or images. Both roots are worked out afresh on every call: an
 * environment variable wins, then the platform's usual place, so a changed variable takes effect
 * at the next call. The ranges and extension lists are built once, on first use, and handed out by
 * reference.
 */
#include "globals.h"

namespace SharedFolders
{

namespace
{
    /** XDG_DATA_HOME: a relative value is invalid and ignored, as the XDG base directory
        rules say. */
    juce::File fromEnvironment (const char* name)
    {
        auto value = juce::SystemStats::getEnvironmentVariable (name, {});
        // An empty juce::File stands for "not set", and the caller tests for it with ==
        // juce::File().
        return value.isNotEmpty() && juce::File::isAbsolutePath (value) ? juce::File (value) : juce::File();
    }

    /** Our own LUMENARA_* folders: a relative value names a folder below the working
        directory, as a path given on a command line does. */
    juce::File fromOwnEnvironment (const char* name)
    {
        const auto value = juce::SystemStats::getEnvironmentVariable (name, {});
        if (value.isEmpty())
            return {};

        return juce::File::isAbsolutePath (value) ? juce::File (value) : juce::File::getCurrentWorkingDirectory().getChildFile (value);
    }

    bool isWritableFolder (const juce::File& f)
    {
        // Asking creates the folder when it is missing; a failed creation gives false without
        // looking at write access.
        return (f.isDirectory() || f.createDirectory().wasOk()) && f.hasWriteAccess();
    }
}

juce::File getUserRoot()
{
    if (auto f = fromOwnEnvironment ("LUMENARA_USER_ROOT"); f != juce::File())
        return f;

   #if JUCE_LINUX
    auto dataHome = fromEnvironment ("XDG_DATA_HOME");
    if (dataHome == juce::File())
        dataHome = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    return dataHome.getChildFile (rootName);
   #else
    // JUCE gives ~/Library for this location on macOS, so "Application Support" has to be added
    // here.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
               .getChildFile ("Application Support").getChildFile (rootName);
   #endif
}

juce::File getMachineRoot()
{
    if (auto f = fromOwnEnvironment ("LUMENARA_MACHINE_ROOT"); f != juce::File())
        return f;

   #if JUCE_LINUX
    auto machine = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory).getChildFile (rootName);
    // When the fallback applies, both roots are the same folder, so a caller that searches both
    // can meet each file twice.
    return isWritableFolder (machine) ? machine : getUserRoot();
   #else
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
               .getChildFile ("Application Support").getChildFile (rootName);
   #endif
}

juce::File getDesktop()
{
    if (auto f = fromOwnEnvironment ("LUMENARA_DESKTOP"); f != juce::File())
        return f;

    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}

juce::File getUserFolder (const juce::String& relativePath)    { return getUserRoot().getChildFile (relativePath); }
juce::File getMachineFolder (const juce::String& relativePath) { return getMachineRoot().getChildFile (relativePath); }

} // namespace SharedFolders

namespace SpectrumRange
{

double hzToMel (double hz) noexcept
{
    return 2595.0 * std::log10 (1.0 + hz / 700.0);
}

float convertSpectrumFullRange_Mel (float, float, float x) noexcept
{
    auto p = (double) juce::jlimit (0.0f, 1.0f, x);
    if (melExponent != 1.0f)
        p = std::pow (p, 1.0 / (double) melExponent);

    // The middle of the range, x = 0.5, becomes p = 0.5 ^ (1 / 0.4558), about 0.2185, which gives
    // about 858.9 mel and so 800 Hz.
    const auto m = melMin + p * (melMax - melMin);
    return (float) (700.0 * (std::pow (10.0, m / 2595.0) - 1.0));
}

float convertSpectrumNormalized_Mel (float, float, float hz) noexcept
{
    // Clamped before the power below: under 20 Hz the share is negative, and a negative base with
    // a fractional exponent gives NaN.
    const auto x = juce::jlimit (0.0, 1.0, (hzToMel ((double) hz) - melMin) / (melMax - melMin));
    return melExponent == 1.0f ? (float) x : (float) std::pow (x, (double) melExponent);
}

float buttonSnap (float, float, float value) noexcept
{
    return value < 0.5f ? 0.0f : 1.0f;
}

const juce::NormalisableRange<float>& frequencyRange()
{
    // JUCE expects the 0..1 to value function first and its inverse second; both have the same
    // signature, so the compiler would not notice a swap.
    static const juce::NormalisableRange<float> range (20.0f, 20000.0f, convertSpectrumFullRange_Mel, convertSpectrumNormalized_Mel);
    return range;
}

const juce::NormalisableRange<float>& switchRange()
{
    // The two conversions are linear, so 0.3 stays 0.3; it is the snap function that turns a value
    // into 0 or 1.
    static const juce::NormalisableRange<float> range (0.0f, 1.0f,
                                                        [] (float s, float e, float v) { return s + v * (e - s); },
                                                        [] (float s, float e, float v) { return (v - s) / (e - s); },
                                                        buttonSnap);
    return range;
}

} // namespace SpectrumRange

namespace FileKinds
{

const juce::StringArray& audio()
{
    static const juce::StringArray kinds { ".wav", ".aif", ".aiff", ".flac", ".mp3" };
    return kinds;
}

const juce::StringArray& images()
{
    static const juce::StringArray kinds { ".jpg", ".jpeg", ".png" };
    return kinds;
}

// Goes by the name alone, ignoring case: "Take.WAV" matches, and a file without an extension never
// does.
bool isAudio (const juce::File& f) { return audio().contains (f.getFileExtension(), true); }
bool isImage (const juce::File& f) { return images().contains (f.getFileExtension(), true); }

} // namespace FileKinds
