// Imports an SFZ instrument into a sample bank with the synthesizer's own importer, as a user's
// import would, and puts the bank's two files into a folder:
//
//   lumenara-import-bank SFZ_FILE OUTPUT_FOLDER
//
// The build makes the default instrument's bank this way, so the product plays the same
// kind of bank its users make. The synthesizer runs with its folders in a scratch folder
// beside the output, so the import never touches the home folder of whoever builds.

#include "framework/BoundedThreadStop.h"
#include "synth/LumenaraSynthAP.h"
#include "synth/SampleBankFiles.h"
#include "synth/SampleBankWriter.h"

#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace
{
    /** Runs the import off the message thread, which the importer needs free. */
    class ImportThread final : public juce::Thread
    {
    public:
        ImportThread (LumenaraSynthAP& s, juce::File sfz) : juce::Thread ("import"), synth (s), sfzFile (std::move (sfz)) {}

        void run() override
        {
            // The processor first reads its per-plugin settings.
            const auto giveUpAt = juce::Time::getMillisecondCounter() + 30000;
            while (synth.isLoading() && juce::Time::getMillisecondCounter() < giveUpAt)
                sleep (5);

            if (! synth.loadSFZFile (sfzFile, true))
                result = juce::Result::fail ("the synthesizer refused the import");
            else
                result = synth.getLastImportResult();

            juce::MessageManager::callAsync ([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
        }

        juce::Result result { juce::Result::ok() };

    private:
        LumenaraSynthAP& synth;
        const juce::File sfzFile;
    };

    void pointFoldersAt (const juce::File& scratch)
    {
        for (auto [variable, sub] : { std::pair { "HOME", "home" }, std::pair { "XDG_DATA_HOME", "home/.local/share" },
                                      std::pair { "XDG_CONFIG_HOME", "home/.config" }, std::pair { "LUMENARA_USER_ROOT", "user" },
                                      std::pair { "LUMENARA_MACHINE_ROOT", "machine" }, std::pair { "LUMENARA_DESKTOP", "desktop" } })
        {
            const auto folder = scratch.getChildFile (sub);
            folder.createDirectory();
            ::setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
        }

        ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);

        // A build contacts no service: the synthesizer's client would post its requests.
        ::setenv ("LUMENARA_SERVICE_URL", "", 1);
    }
}

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: lumenara-import-bank SFZ_FILE OUTPUT_FOLDER" << std::endl;
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto sfz = cwd.getChildFile (juce::CharPointer_UTF8 (argv[1]));
    const auto output = cwd.getChildFile (juce::CharPointer_UTF8 (argv[2]));

    if (! sfz.existsAsFile())
    {
        std::cerr << "lumenara-import-bank: no such SFZ file: " << sfz.getFullPathName() << std::endl;
        return 2;
    }

    if (! output.createDirectory())
    {
        std::cerr << "lumenara-import-bank: cannot create " << output.getFullPathName() << std::endl;
        return 1;
    }

    const auto scratch = output.getChildFile (".import-" + juce::String ((int) ::getpid()));
    pointFoldersAt (scratch);

    juce::Result result { juce::Result::ok() };
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        auto synth = std::make_unique<LumenaraSynthAP>();

        ImportThread thread (*synth, sfz);
        thread.startThread();
        juce::MessageManager::getInstance()->runDispatchLoop();
        BoundedThreadStop::stopForDestruction (thread);
        result = thread.result;

        synth.reset();
    }

    const auto bankName = SampleBankFiles::makeBankName (sfz.getFileNameWithoutExtension());
    const auto imported = SampleBankFiles::getImportFolder().getChildFile (bankName);

    if (result.wasOk())
    {
        for (const auto& file : { imported, SampleBankWriter::audioFileFor (imported) })
        {
            if (! file.moveFileTo (output.getChildFile (file.getFileName())))
            {
                result = juce::Result::fail ("cannot move " + file.getFileName() + " into " + output.getFullPathName());
                break;
            }
        }
    }

    scratch.deleteRecursively();

    if (result.failed())
    {
        std::cerr << "lumenara-import-bank: " << result.getErrorMessage() << std::endl;
        return 1;
    }

    std::cout << "wrote the sample bank " << output.getChildFile (bankName).getFullPathName() << std::endl;
    return 0;
}
