/*
 * Turns the command line into a RenderOptions, or into one error line, without loading anything. A
 * single pass over the arguments checks each flag's own value and stores it; the rules that join
 * several flags run after the pass, because flags may come in any order. Help and listings return
 * early, before the checks that only a render needs. Numbers go through parseNumber, which settles
 * the syntax, while each flag sets its own range.
 */
#include "RenderOptions.h"

namespace lumenara::render
{

// Checks the syntax by hand before converting, because getDoubleValue alone would read "12abc" as
// 12. For "-1.5e3" the scan skips the sign, counts two mantissa digits and one exponent digit,
// meets the end of the text and yields -1500. When the syntax is refused, out is not touched.
bool parseNumber (const juce::String& text, double& out)
{
    const auto t = text.trim();
    // The pointer refers to the storage of t, so t must stay alive and unchanged during the scan.
    auto* c = t.toRawUTF8();

    // Moves the shared pointer past a run of digits and returns how many there were. The
    // terminating zero is no digit, so the scan cannot run past the end.
    const auto digits = [&c]
    {
        int n = 0;
        for (; *c >= '0' && *c <= '9'; ++c)
            ++n;
        return n;
    };

    if (*c == '+' || *c == '-')
        ++c;

    // Digits on both sides of the point are counted together, so "5." and ".5" pass with one digit
    // each while "." fails with none.
    auto mantissaDigits = digits();
    if (*c == '.')
    {
        ++c;
        mantissaDigits += digits();
    }

    if (mantissaDigits == 0)
        return false;

    if (*c == 'e' || *c == 'E')
    {
        ++c;
        if (*c == '+' || *c == '-')
            ++c;
        if (digits() == 0)
            return false;
    }

    // Anything left over refuses the text: "1 2" stops at the inner blank and "0x10" at the x.
    if (*c != 0)
        return false;

    // JUCE reads numbers the same whatever the locale; one too large becomes infinite, which
    // every range check below refuses.
    out = t.getDoubleValue();
    return ! std::isnan (out);
}

// The defaults and limits are written out as text here, such as 48000 Hz, 512 samples and 3600 s.
// They repeat the values in RenderOptions, maxSeconds and the range checks of parseRenderOptions,
// so a change to one needs a change to the other.
juce::String renderUsage()
{
    return "Usage: lumenara-render [options] -o OUT.wav\n"
           "Loads Lumenara Synth through its plug-in entry and renders offline, block by block.\n"
           "Rendering starts once everything asked for has loaded, so a command renders the same audio every time.\n"
           "The maker's service is not contacted unless the environment variable LUMENARA_SERVICE_URL names it.\n"
           "\n"
           "  -o, --output FILE       WAV file to write (required); nothing is written when the render fails\n"
           "  --sfz FILE              SFZ instrument to play (default: the built-in \"Clean Grand\")\n"
           "  --midi FILE             MIDI file to play (default: the built-in demo phrase, unless --input or --tone is given)\n"
           "  --no-midi               play no MIDI at all\n"
           "  --input FILE            audio file (WAV, AIFF, FLAC, Ogg Vorbis, MP3) fed to the plug-in's input, at the\n"
           "                          render's rate; without --midi no MIDI is played\n"
           "  --tone HZ               feed a sine of HZ to the input (with --tone-gain DB, default -12); without --midi\n"
           "                          no MIDI is played\n"
           "  --load-state FILE       restore a saved host state before rendering\n"
           "  --save-state FILE       write the host state after rendering (it names an instrument opened\n"
           "                          with --sfz by its full path, which --load-state reads again)\n"
           "  --preset NAME           load the processor's preset NAME before rendering (see --list-presets)\n"
           "  --save-preset NAME      save the state after rendering as the user preset NAME\n"
           "  --sample-rate HZ        default 48000\n"
           "  --block-size N          default 512\n"
           "  --seconds S             length to render, at most 3600\n"
           "  --tail S                seconds rendered after the MIDI and the input end (default 2)\n"
           "  --bpm B                 tempo of the transport (default 120)\n"
           "  --bits N                16, 24 or 32 (default 24)\n"
           "  --processor NAME        host the internal effect NAME instead of the synthesizer, or\n"
           "                          \"Sample Player\", the clip player\n"
           "  --clip FILE             the clip player's clip (WAV, AIFF, FLAC, Ogg Vorbis, MP3); without --midi\n"
           "                          it is launched at the start, with --midi every note plays it\n"
           "  --play-mode MODE        the clip player's mode: loop (in time with --bpm), drum, sample, track\n"
           "  --record S              the clip player records --input (or --tone) from the start for S seconds;\n"
           "                          with --clip the input is overdubbed onto the clip instead. In loop mode\n"
           "                          a recording ends at the next measure point and then plays as a loop\n"
           "  --effect NAME           load the internal effect NAME into the next free effect slot (repeatable)\n"
           "  --param NAME=VALUE      set a parameter of the hosted processor to VALUE in its own units (repeatable);\n"
           "                          NAME is its ID, or its name when no other parameter has that name\n"
           "  --show-editor           show the processor's editor in a window while the render runs in real\n"
           "                          time: what is played or changed there is heard in the output (with\n"
           "                          --processor \"Sample Player\" the clip player's transport, cues, pads,\n"
           "                          preview and step editor); closing the window ends the render there\n"
           "  --list-effects          print every internal effect as TYPE<TAB>NAME and exit\n"
           "  --list-params           print the hosted processor's parameters as they are after the loads asked for\n"
           "                          (--effect, --preset, --load-state, --param), one a line as\n"
           "                          INDEX<TAB>ID<TAB>NAME<TAB>MIN to MAX<TAB>UNITS<TAB>VALUE, and exit;\n"
           "                          --param takes every value from MIN to MAX as printed\n"
           "  --list-presets          print the hosted processor's presets as PACK<TAB>NAME and exit\n"
           "  -h, --help              this text\n"
           "\n"
           "Length: --seconds when given; otherwise the MIDI (or the demo phrase) or the input, whichever ends\n"
           "later, plus the tail (a tone alone lasts 2 s). A derived length longer than 3600 s is cut to 3600 s,\n"
           "with a note on stderr; an audio file is as long as the audio data it holds, whatever its header claims.\n"
           "\n"
           "Exit status: 0 when the job was done; 2 when the options are refused before anything is loaded;\n"
           "1 when the job fails later (a value out of the range the loads left, a damaged file, a failed write).\n";
}

// The first problem found ends the parse, so a run reports one error at a time. Relative paths are
// resolved against cwd, and file existence is tested only for a render, near the end.
ParseResult parseRenderOptions (const juce::StringArray& args, const juce::File& cwd)
{
    ParseResult r;
    auto& o = r.options;

    // Sets the error on the shared result and returns a copy, so a failed result still carries the
    // options read up to that point. Callers must look at ok() before using them.
    auto fail = [&r] (juce::String message) { r.error = std::move (message); return r; };

    // A repeated flag replaces its earlier value, except --effect and --param, which add to their
    // lists. Between --midi and --no-midi the later one decides: "--no-midi --midi a.mid" plays
    // a.mid, the reverse order plays nothing.
    for (int i = 0; i < args.size(); ++i)
    {
        const auto flag = args[i];

        // Takes the next argument whatever it looks like, so "--tone-gain -6" works, and "--sfz
        // --midi" takes "--midi" as the file name. Advancing i here keeps the loop from reading
        // the value as a flag.
        auto value = [&] (juce::String& out) -> bool
        {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };

        auto number = [&] (double& out) -> bool
        {
            juce::String text;
            return value (text) && parseNumber (text, out);
        };

        // An empty argument is refused because getChildFile would turn it into the working
        // directory itself. An absolute path is kept as it is.
        auto file = [&] (juce::File& out) -> bool
        {
            juce::String text;
            if (! value (text) || text.isEmpty())
                return false;
            out = cwd.getChildFile (text);
            return true;
        };

        // Numbers land here first and reach the options only after their range check. The range
        // tests below follow a successful number() in the same condition, so they see a value that
        // was really parsed.
        double n = 0;

        // Help does not end the loop, so a bad flag after it is still an error: "--help --bogus"
        // is refused.
        if (flag == "-h" || flag == "--help")            { o.showHelp = true; }
        else if (flag == "--show-editor")                { o.showEditor = true; }
        else if (flag == "-o" || flag == "--output")     { if (! file (o.output)) return fail ("missing file after " + flag); }
        else if (flag == "--sfz")                        { if (! file (o.sfzFile)) return fail ("missing file after --sfz"); }
        else if (flag == "--midi")                       { if (! file (o.midiFile)) return fail ("missing file after --midi"); o.useDemoPhrase = false; }
        else if (flag == "--no-midi")                    { o.useDemoPhrase = false; o.midiFile = juce::File(); }
        else if (flag == "--input")                      { if (! file (o.inputWav)) return fail ("missing file after --input"); }
        else if (flag == "--load-state")                 { if (! file (o.loadState)) return fail ("missing file after --load-state"); }
        else if (flag == "--save-state")                 { if (! file (o.saveState)) return fail ("missing file after --save-state"); }
        else if (flag == "--list-effects")               { o.listEffects = true; }
        else if (flag == "--list-params")                { o.listParameters = true; }
        else if (flag == "--list-presets")               { o.listPresets = true; }
        else if (flag == "--preset")
        {
            if (! value (o.presetName) || o.presetName.trim().isEmpty()) return fail ("--preset needs a preset name (see --list-presets)");
            o.presetName = o.presetName.trim();
        }
        else if (flag == "--save-preset")
        {
            if (! value (o.savePresetName) || o.savePresetName.trim().isEmpty()) return fail ("--save-preset needs a preset name");
            o.savePresetName = o.savePresetName.trim();
        }
        else if (flag == "--processor")
        {
            if (! value (o.processorName) || o.processorName.trim().isEmpty()) return fail ("--processor needs an effect name (see --list-effects)");
        }
        else if (flag == "--clip")                       { if (! file (o.clipFile)) return fail ("missing file after --clip"); }
        else if (flag == "--play-mode")
        {
            // The mode is matched without regard to case or outer blanks and stored in lower case,
            // so " Loop" becomes "loop" and later code can compare it exactly.
            if (! value (o.playMode) || ! juce::StringArray { "loop", "drum", "sample", "track" }.contains (o.playMode.trim(), true))
                return fail ("--play-mode needs loop, drum, sample or track");
            o.playMode = o.playMode.trim().toLowerCase();
        }
        else if (flag == "--record")
        {
            // Zero is refused because recordSeconds uses 0 to mean that nothing is recorded.
            if (! number (n) || n <= 0.0 || n > maxSeconds) return fail ("--record needs a length in seconds above 0 and at most 3600");
            o.recordSeconds = n;
        }
        else if (flag == "--effect")
        {
            juce::String name;
            if (! value (name) || name.trim().isEmpty()) return fail ("--effect needs an effect name (see --list-effects)");
            o.chainEffects.add (name);
        }
        else if (flag == "--param")
        {
            juce::String text;
            // The text is split at its first equals sign. "=5" fails here for want of a name,
            // while "Bits=" passes and is refused below, since an empty value is not a number.
            if (! value (text) || ! text.containsChar ('=') || text.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
                return fail ("--param needs NAME=VALUE, as in --param \"Bits=8\"");

            const auto name = text.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto valueText = text.fromFirstOccurrenceOf ("=", false, false).trim();
            if (! parseNumber (valueText, n))
                return fail ("--param " + name.quoted() + " needs a number, not " + valueText.quoted() + " (as in --param \"Bits=8\")");
            // The identifier stays empty because no processor exists yet to match the name
            // against. The value's text is kept beside the number for messages.
            o.parameters.push_back ({ name, n, valueText, {} });
        }
        else if (flag == "--tone")
        {
            // There is no upper limit here, hence the explicit test for infinity. The comparison
            // with the sample rate has to wait until all flags are read.
            if (! number (n) || n <= 0.0 || ! std::isfinite (n)) return fail ("--tone needs a frequency above 0 Hz, below half the sample rate");
            o.toneHz = n;
        }
        else if (flag == "--tone-gain")
        {
            // The upper bound already refuses positive infinity; the finiteness test is there for
            // negative infinity.
            if (! number (n) || n > 0.0 || ! std::isfinite (n)) return fail ("--tone-gain needs a level in dB at or below 0");
            o.toneGainDb = n;
        }
        else if (flag == "--sample-rate")
        {
            // Both bounds are themselves allowed. The casts to int only make the message print
            // whole numbers.
            if (! number (n) || n < RenderOptions::lowestRate || n > RenderOptions::highestRate)
                return fail ("--sample-rate needs a rate from " + juce::String ((int) RenderOptions::lowestRate) + " to " + juce::String ((int) RenderOptions::highestRate));
            o.sampleRate = n;
        }
        else if (flag == "--block-size")
        {
            // The value must equal its own floor, so 512.5 is refused while "5.12e2" passes as
            // 512. The range is tested first, which keeps the later cast to int within bounds.
            if (! number (n) || n < 1.0 || n > 8192.0 || n != std::floor (n)) return fail ("--block-size needs a whole number from 1 to 8192");
            o.blockSize = (int) n;
        }
        else if (flag == "--seconds")
        {
            // Zero cannot be given because a stored 0 means that the length is derived from the
            // MIDI or the input plus the tail.
            if (! number (n) || n <= 0.0 || n > maxSeconds) return fail ("--seconds needs a length above 0 and at most 3600");
            o.seconds = n;
        }
        else if (flag == "--tail")
        {
            // Unlike the length, a tail of zero is a real request: the render then stops where the
            // MIDI or the input ends.
            if (! number (n) || n < 0.0 || n > 600.0) return fail ("--tail needs a length from 0 to 600");
            o.tailSeconds = n;
        }
        else if (flag == "--bpm")
        {
            if (! number (n) || n < 20.0 || n > 999.0) return fail ("--bpm needs a tempo from 20 to 999");
            o.bpm = n;
        }
        else if (flag == "--bits")
        {
            // Comparing doubles exactly is fine here, since these small whole numbers have exact
            // representations; "24.0" is accepted too.
            if (! number (n) || (n != 16.0 && n != 24.0 && n != 32.0)) return fail ("--bits needs 16, 24 or 32");
            o.bitDepth = (int) n;
        }
        else
        {
            // Arguments without a flag end up here as well, so a bare "OUT.wav" is reported as an
            // unknown option.
            return fail ("unknown option " + flag.quoted() + " (see --help)");
        }
    }

    // Neither job needs a hosted processor or an output file, so the rules on combined flags are
    // skipped.
    if (o.showHelp || o.listEffects)
        return r;

    // Tested after the loop because --sample-rate may follow --tone. At 8000 Hz the limit is 4000,
    // so a tone of 5000 is refused, and so is exactly 4000. Without a tone the value is 0, which
    // passes at every permitted rate.
    if (o.toneHz >= o.sampleRate / 2.0)
        return fail ("--tone needs a frequency above 0 Hz, below half the sample rate");

    // Audio fed in is what a render without MIDI is for.
    if (o.midiFile == juce::File() && (o.inputWav != juce::File() || o.toneHz > 0.0))
        o.useDemoPhrase = false;

    // This and the clip player rule below also hold for listings, since they concern which
    // processor is hosted. A default-constructed File means that the flag was not given.
    if (o.processorName.isNotEmpty() && o.sfzFile != juce::File())
        return fail ("--sfz needs the synthesizer, which --processor replaces");

    // The stored processor name keeps its blanks, so it is trimmed for this comparison.
    const auto clipPlayer = o.processorName.trim().equalsIgnoreCase ("Sample Player");
    if (! clipPlayer && (o.clipFile != juce::File() || o.playMode.isNotEmpty() || o.recordSeconds > 0.0))
        return fail ("--clip, --play-mode and --record need --processor \"Sample Player\"");

    // The clip player plays its clip, not the synthesizer's demo phrase.
    if (clipPlayer && o.midiFile == juce::File())
        o.useDemoPhrase = false;

    // Listings need a processor but write no audio, so they may omit -o. File existence is not
    // checked for them here either.
    if (o.listParameters || o.listPresets)
        return r;

    if (o.presetName.isNotEmpty() && o.loadState != juce::File())
        return fail ("--preset and --load-state each give the whole state; use one");

    if (o.output == juce::File())
        return fail ("no output file given (-o OUT.wav)");

    // A directory counts as not found, because existsAsFile accepts only files. The same holds for
    // the other input files below.
    if (o.midiFile != juce::File() && ! o.midiFile.existsAsFile())
        return fail ("MIDI file not found: " + o.midiFile.getFullPathName());

    if (o.sfzFile != juce::File() && ! o.sfzFile.existsAsFile())
        return fail ("SFZ file not found: " + o.sfzFile.getFullPathName());

    if (o.inputWav != juce::File() && ! o.inputWav.existsAsFile())
        return fail ("input file not found: " + o.inputWav.getFullPathName());

    if (o.clipFile != juce::File() && ! o.clipFile.existsAsFile())
        return fail ("clip file not found: " + o.clipFile.getFullPathName());

    // By now a record length implies the clip player, so only its source is left to check. Either
    // an input file or a tone is enough.
    if (o.recordSeconds > 0.0 && o.inputWav == juce::File() && o.toneHz <= 0.0)
        return fail ("--record needs something to record: --input FILE or --tone HZ");

    if (o.loadState != juce::File() && ! o.loadState.existsAsFile())
        return fail ("state file not found: " + o.loadState.getFullPathName());

    // The error is still empty here, which is what makes ok() true.
    return r;
}

} // namespace lumenara::render
