#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The folders, file kinds and mappings every part of the system shares.

    Two roots named "Harrowmint Software": a per-user one (downloads, settings, updates, the
    library, presets, sample banks) and a machine-wide one (presets, downloads, sample banks).
    A folder is made when something is first written into it, never ahead: a user who never
    downloads anything has no "Downloads". On Linux the per-user root sits in the user's data
    folder ($XDG_DATA_HOME, else ~/.local/share) and the machine-wide one under /opt when
    that is writable, otherwise it falls back to the per-user root.

    The environment variables LUMENARA_USER_ROOT, LUMENARA_MACHINE_ROOT and LUMENARA_DESKTOP
    replace the roots and the desktop folder (a relative value is taken from the working
    directory); tests point them at temporary folders. */
namespace SharedFolders
{
    inline constexpr const char* makerWord = "Harrowmint";
    inline constexpr const char* rootName  = "Harrowmint Software";

    juce::File getUserRoot();
    juce::File getMachineRoot();
    juce::File getDesktop();

    /** A subfolder of the per-user root ("Settings", "Presets", "Downloads/API/Media", ...). */
    juce::File getUserFolder (const juce::String& relativePath);
    juce::File getMachineFolder (const juce::String& relativePath);
}

/** The mel-scale frequency range (20 Hz to 20 kHz, 800 Hz in the middle) shared by every
    spectrum view, band layout and frequency parameter, and the on/off range of switches. */
namespace SpectrumRange
{
    inline constexpr double melMin = 31.748414402145066;     // mel (20 Hz)
    inline constexpr double melMax = 3816.913632623705;      // mel (20000 Hz)
    inline constexpr double melCentre = 858.9274034124963;   // mel (800 Hz)
    inline constexpr float melExponent = 0.45577088f;        // puts 800 Hz at the middle

    double hzToMel (double hz) noexcept;

    /** 0..1 → Hz; the range bounds are ignored (the mel bounds are fixed). */
    float convertSpectrumFullRange_Mel (float start, float end, float proportion) noexcept;
    /** Hz → 0..1. */
    float convertSpectrumNormalized_Mel (float start, float end, float hz) noexcept;
    /** 0 below 0.5, else 1. */
    float buttonSnap (float start, float end, float value) noexcept;

    /** 20 Hz to 20 kHz on the mel scale. */
    const juce::NormalisableRange<float>& frequencyRange();
    /** 0 or 1. */
    const juce::NormalisableRange<float>& switchRange();
}

/** File kinds the system reads, as lower-case extensions with the dot. */
namespace FileKinds
{
    const juce::StringArray& audio();   // ".wav", ".aif", ".aiff", ".flac", ".mp3"
    const juce::StringArray& images();  // ".jpg", ".jpeg", ".png"

    bool isAudio (const juce::File&);
    bool isImage (const juce::File&);
}
