#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace lumenara::render
{

/** A parameter of the hosted processor set to a plain value in its own units. */
struct ParameterAssignment
{
    juce::String name;        // as given: an identifier, or a name no other parameter shares
    double value = 0.0;
    juce::String text;        // the value as given, for messages
    juce::String identifier;  // the parameter it named before anything was loaded; empty until known
};

/** What one run of the offline renderer was asked to do. */
struct RenderOptions
{
    /** The rates a render runs at (--sample-rate). */
    static constexpr double lowestRate = 8000.0, highestRate = 384000.0;

    double sampleRate = 48000.0;
    int blockSize = 512;
    int channels = 2;
    int bitDepth = 24;

    juce::File sfzFile;           // SFZ instrument the synthesizer plays; empty: its default instrument
    juce::File midiFile;          // MIDI to play
    bool useDemoPhrase = true;    // without --midi, --no-midi, --input or --tone: the built-in phrase
    juce::File inputWav;          // optional audio fed to the processor's input
    double toneHz = 0.0;          // > 0: a sine of this frequency is fed as input
    double toneGainDb = -12.0;
    juce::File loadState;         // host state restored before rendering
    juce::File saveState;         // host state written after rendering
    juce::String presetName;      // preset loaded by name before rendering
    juce::String savePresetName;  // the state after rendering saved as a user preset
    juce::File output;

    double seconds = 0.0;         // 0: the length of the MIDI or input plus the tail, at most maxSeconds
    double tailSeconds = 2.0;
    double bpm = 120.0;

    juce::String processorName;               // an internal effect (or "Sample Player") hosted instead of the synthesizer

    juce::File clipFile;          // the clip player's clip, loaded through loadAudio
    juce::String playMode;        // the clip player's play mode: loop, drum, sample or track; empty keeps it
    double recordSeconds = 0.0;   // > 0: the clip player records (or overdubs) the input for that long
    juce::StringArray chainEffects;           // internal effects loaded into the chain, in order
    std::vector<ParameterAssignment> parameters;

    bool showEditor = false;      // the processor's editor is shown and the render runs in real time
    bool showHelp = false;
    bool listEffects = false;
    bool listParameters = false;
    bool listPresets = false;
};

/** The longest render, asked for with --seconds or derived from the MIDI and input. */
inline constexpr double maxSeconds = 3600.0;

/** Reads a whole decimal number ("12", "-0.5", "1e3"): digits, at most a sign, a point and an
    exponent with digits of its own, nothing else. "e", "-", "." and "1e" are not numbers;
    a number too large for a double is. */
bool parseNumber (const juce::String& text, double& out);

/** Parses the command line (without the program name). On failure the error names
    the offending flag or value in one line. */
struct ParseResult
{
    RenderOptions options;
    juce::String error;

    bool ok() const noexcept { return error.isEmpty(); }
};

ParseResult parseRenderOptions (const juce::StringArray& args, const juce::File& workingDirectory);

juce::String renderUsage();

} // namespace lumenara::render
