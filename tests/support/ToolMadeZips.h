#pragma once

// Ordinary zip archives as common tools write them (Info-ZIP's zip, bsdtar, Python's zipfile)
// or as older tools and Windows' built-in zip do (written byte by byte), each holding one
// preset in the content folders; Python's zipfile reads every one of them. What a pack or an
// installer archive must take, or refuse saying why. The tools are those of
// tools/install-deps.sh.

#include "TestFolders.h"
#include "ZipFixtures.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace lumenara::test::zips
{
    /** Runs the shell command in folder; the command's output, or the reason it did not run,
        when it fails; empty when it ran and ended with 0. */
    inline juce::String runIn (const juce::File& folder, const juce::String& command)
    {
        juce::ChildProcess p;
        if (! p.start (juce::StringArray { "/bin/sh", "-c", "cd \"$0\" && " + command, folder.getFullPathName() }))
            return "cannot start /bin/sh";

        const auto output = p.readAllProcessOutput();
        return p.getExitCode() == 0 ? juce::String() : "`" + command + "` failed: " + output;
    }

    struct ToolMadeZip
    {
        const char* shape;
        /** Writes the archive into the (empty) folder and returns it; a failure names what
            did not run. */
        std::function<juce::Result (const juce::File& folder, juce::File& zip)> make;
        const char* holds;      // the preset's path as unzip puts it, the only file written
                                // (escaped where its name cannot decode)
        const char* refusal;    // what the refusal says, or nullptr when the archive is taken
        const char* logs = nullptr;     // what the log says of an archive taken, if anything
    };

    inline juce::Result byTool (const juce::File& folder, juce::File& zip, const juce::String& command)
    {
        zip = folder.getChildFile ("made.zip");
        const auto failure = runIn (folder, command);
        return failure.isEmpty() ? juce::Result::ok() : juce::Result::fail (failure);
    }

    inline juce::Result byHand (const juce::File& folder, juce::File& zip, const Entry& entry)
    {
        zip = write (folder.getChildFile ("made.zip"), archive ({ entry }));
        return juce::Result::ok();
    }

    /** A preset of the given path (UTF-8) written into the folder, then archived by zip with
        the options given. */
    inline juce::String zipOfPreset (const char* path, const juce::String& options)
    {
        const auto quoted = "'" + juce::String::fromUTF8 (path) + "'";
        return "mkdir -p \"$(dirname " + quoted + ")\" && printf preset > " + quoted + " && zip -q " + options + " made.zip " + quoted;
    }

    /** A preset of the given path written into a folder of its own, then archived from inside
        it by bsdtar with the options given: every name behind "./", and the entry "./". */
    inline juce::String bsdtarOfPreset (const char* path, const juce::String& options)
    {
        const auto quoted = "'" + juce::String::fromUTF8 (path) + "'";
        return "mkdir -p content && cd content && mkdir -p \"$(dirname " + quoted + ")\" && printf preset > " + quoted
               + " && bsdtar -c " + options + " -f ../made.zip .";
    }

    /** Python's zipfile writing each name (a Python expression) as it is given: a name that
        ends with '/' as a folder, the others holding the preset. */
    inline juce::String pythonZip (const juce::String& method, const juce::StringArray& names)
    {
        return "python3 -c \"import zipfile; z = zipfile.ZipFile('made.zip', 'w', zipfile." + method
               + "); [z.writestr(n, '' if n.endswith('/') else 'preset') for n in [" + names.joinIntoString (", ") + "]]; z.close()\"";
    }

    inline std::vector<ToolMadeZip> toolMadeZips()
    {
        return {
            // A zip64 end record and locator, and zip64 fields for the sizes (and in the end
            // record, the directory's offset) whose 32-bit fields say 0xFFFFFFFF.
            { "zip -fz",
              [] (auto& folder, auto& zip) { return byTool (folder, zip, zipOfPreset ("Presets/Lumenara Synth/Pack/warm.fx", "-fz")); },
              "Presets/Lumenara Synth/Pack/warm.fx", nullptr },
            // Input of unknown size: zip64 local header and end records; zipnote names the
            // entry, which zip calls "-".
            { "zip from a pipe",
              [] (auto& folder, auto& zip) { return byTool (folder, zip, "printf preset | zip -q - - > made.zip"
                                                                         " && printf '@ -\\n@=Presets/Lumenara Synth/Pack/piped.fx\\n' | zipnote -w made.zip"); },
              "Presets/Lumenara Synth/Pack/piped.fx", nullptr },
            // Info-ZIP on Linux leaves its UTF-8 names unmarked.
            { "an unmarked UTF-8 name by zip",
              [] (auto& folder, auto& zip) { return byTool (folder, zip, zipOfPreset ("Presets/Lumenara Synth/Pack/caf\xc3\xa9.fx", {})); },
              "Presets/Lumenara Synth/Pack/caf\xc3\xa9.fx", nullptr },
            { "an unmarked IBM 437 name",
              [] (auto& folder, auto& zip) { return byHand (folder, zip, { "Presets/Lumenara Synth/Pack/Cr\x8a" "me br\x96l\x82" "e.fx", "preset", true, -1, false }); },
              "Presets/Lumenara Synth/Pack/Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e.fx", nullptr },
            { "a name marked UTF-8 that is not",
              [] (auto& folder, auto& zip) { return byHand (folder, zip, { "Presets/Lumenara Synth/Pack/Cr\x8a" "me.fx", "preset" }); },
              "Presets/Lumenara Synth/Pack/Cr\\x8Ame.fx", "entry 1 is named \"Presets/Lumenara Synth/Pack/Cr\\x8Ame.fx\", which is not UTF-8 text" },
            // bsdtar, and Windows' own tar (a bsdtar), put "./" before every name and write the
            // entry "./" for the folder archived.
            { "bsdtar -a",
              [] (auto& folder, auto& zip) { return byTool (folder, zip, bsdtarOfPreset ("Presets/Lumenara Synth/Pack/warm.fx", "-a")); },
              "Presets/Lumenara Synth/Pack/warm.fx", nullptr },
            { "bsdtar --format zip",
              [] (auto& folder, auto& zip) { return byTool (folder, zip, bsdtarOfPreset ("Presets/Lumenara Synth/Pack/warm.fx", "--format zip")); },
              "Presets/Lumenara Synth/Pack/warm.fx", nullptr },
            { "a \".\" inside a name by Python's zipfile",
              [] (auto& folder, auto& zip) { return byTool (folder, zip, pythonZip ("ZIP_DEFLATED", { "'Presets/Lumenara Synth/./Pack/warm.fx'" })); },
              "Presets/Lumenara Synth/Pack/warm.fx", nullptr },
            // PowerShell 5's Compress-Archive writes '\\' between folders; Python writes the name
            // as given.
            { "backslashes by Python's zipfile",
              [] (auto& folder, auto& zip) { return byTool (folder, zip, pythonZip ("ZIP_DEFLATED", { "'Presets/Lumenara Synth/Pack/warm.fx'.replace('/', chr(92))" })); },
              "Presets/Lumenara Synth/Pack/warm.fx", nullptr },
            // The macOS Finder's "Compress" of the Presets folder, with the Finder's own files
            // at two depths (and one at the top, where the archive was made from a folder that
            // held more).
            { "the macOS Finder's leftovers by Python's zipfile",
              [] (auto& folder, auto& zip)
              {
                  return byTool (folder, zip, pythonZip ("ZIP_DEFLATED", { "'Presets/'", "'Presets/.DS_Store'", "'Presets/Lumenara Synth/'",
                                                                           "'Presets/Lumenara Synth/Pack/'", "'Presets/Lumenara Synth/Pack/warm.fx'",
                                                                           "'Presets/Lumenara Synth/Pack/.DS_Store'", "'__MACOSX/'", "'__MACOSX/Presets/'",
                                                                           "'__MACOSX/Presets/Lumenara Synth/Pack/._warm.fx'", "'.DS_Store'" }));
              },
              "Presets/Lumenara Synth/Pack/warm.fx", nullptr,
              "skipped what the macOS Finder adds to its archives (6 entries in \"__MACOSX\" or named \".DS_Store\")" },
            { "bzip2 by Python's zipfile",
              [] (auto& folder, auto& zip) { return byTool (folder, zip, pythonZip ("ZIP_BZIP2", { "'Presets/Lumenara Synth/Pack/warm.fx'" })); },
              "Presets/Lumenara Synth/Pack/warm.fx", "is compressed with bzip2, which is not read" },
            { "LZMA by Python's zipfile",
              [] (auto& folder, auto& zip) { return byTool (folder, zip, pythonZip ("ZIP_LZMA", { "'Presets/Lumenara Synth/Pack/warm.fx'" })); },
              "Presets/Lumenara Synth/Pack/warm.fx", "is compressed with LZMA, which is not read" },
        };
    }

    /** Makes each archive of toolMadeZips() in a folder of its own and hands it to check;
        fails, naming it and what did not run, at the first that cannot be made. */
    inline juce::Result forEachToolMadeZip (const std::function<void (const ToolMadeZip&, const juce::File& zip)>& check)
    {
        for (const auto& shape : toolMadeZips())
        {
            juce::File zip;
            if (const auto r = shape.make (makeTempFolder ("made"), zip); r.failed())
                return juce::Result::fail (juce::String (shape.shape) + ": " + r.getErrorMessage() + " (see tools/install-deps.sh)");

            check (shape, zip);
        }

        return juce::Result::ok();
    }
}
