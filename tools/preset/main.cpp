// Writes the synthesizer's factory preset "Clean Grand": the state of a fresh synthesizer
// playing the default instrument's sample bank, saved as the product saves any preset:
//
//   lumenara-make-preset BANK_FILE OUTPUT_FOLDER
//
// The preset lands in OUTPUT_FOLDER/Lumenara Synth/Core/Clean Grand.fx, the layout of every
// Presets folder; the build ships that folder with the plug-in. The synthesizer runs with its
// folders in a scratch folder, so nothing of whoever builds is read or written.

#include "framework/BoundedThreadStop.h"
#include "presets/PresetFile.h"
#include "presets/PresetFolders.h"
#include "synth/LumenaraSynthAP.h"

#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace
{
    constexpr const char* presetName = "Clean Grand";

    class PresetThread final : public juce::Thread
    {
    public:
        PresetThread (LumenaraSynthAP& s, juce::File out) : juce::Thread ("preset"), synth (s), output (std::move (out)) {}

        void run() override
        {
            result = write();
            juce::MessageManager::callAsync ([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
        }

        juce::Result result { juce::Result::ok() };

    private:
        juce::Result write()
        {
            // The instrument loads, and the processor reads its settings, before the state is taken.
            const auto giveUpAt = juce::Time::getMillisecondCounter() + 120000;
            while ((synth.isLoading() || synth.isLoadingInstrument()) && juce::Time::getMillisecondCounter() < giveUpAt)
                sleep (5);

            if (synth.getLastInstrumentResult().failed())
                return synth.getLastInstrumentResult();

            auto meta = synth.metaTree;
            meta.setProperty ("name", presetName, nullptr);
            meta.setProperty ("preset_name", presetName, nullptr);
            meta.setProperty ("pack", "Core", nullptr);
            meta.setProperty ("SampleBankName", presetName, nullptr);
            meta.setProperty ("tags", "piano keys grand acoustic", nullptr);
            meta.setProperty ("comments", "The default instrument: a clean grand piano that decays by itself.", nullptr);
            meta.setProperty ("product_name", synth.getName(), nullptr);
            meta.setProperty ("product_version", juce::String (MySharedData::getCurrentProductVersion(), 2), nullptr);

            juce::MemoryBlock state;
            synth.getStateInformation (state);

            const auto file = output.getChildFile (synth.getName()).getChildFile ("Core").getChildFile (juce::String (presetName) + PresetFolders::extension);
            return PresetFile::write (PresetFile::build (meta, state, presetName), file);
        }

        LumenaraSynthAP& synth;
        const juce::File output;
    };

    void pointFoldersAt (const juce::File& scratch, const juce::File& bank)
    {
        for (auto [variable, sub] : { std::pair { "HOME", "home" }, std::pair { "XDG_DATA_HOME", "home/.local/share" },
                                      std::pair { "XDG_CONFIG_HOME", "home/.config" }, std::pair { "LUMENARA_USER_ROOT", "user" },
                                      std::pair { "LUMENARA_MACHINE_ROOT", "machine" }, std::pair { "LUMENARA_DESKTOP", "desktop" },
                                      std::pair { "LUMENARA_FACTORY_PRESETS", "factory" } })
        {
            const auto folder = scratch.getChildFile (sub);
            folder.createDirectory();
            ::setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
        }

        ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", bank.getFullPathName().toRawUTF8(), 1);

        // A build contacts no service: the synthesizer's client would post its requests.
        ::setenv ("LUMENARA_SERVICE_URL", "", 1);
    }
}

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: lumenara-make-preset BANK_FILE OUTPUT_FOLDER" << std::endl;
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto bank = cwd.getChildFile (juce::CharPointer_UTF8 (argv[1]));
    const auto output = cwd.getChildFile (juce::CharPointer_UTF8 (argv[2]));

    if (! bank.existsAsFile())
    {
        std::cerr << "lumenara-make-preset: no such sample bank: " << bank.getFullPathName() << std::endl;
        return 2;
    }

    const auto scratch = output.getChildFile (".preset-" + juce::String ((int) ::getpid()));
    pointFoldersAt (scratch, bank);

    juce::Result result { juce::Result::ok() };
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        auto synth = std::make_unique<LumenaraSynthAP>();

        PresetThread thread (*synth, output);
        thread.startThread();
        juce::MessageManager::getInstance()->runDispatchLoop();
        BoundedThreadStop::stopForDestruction (thread);
        result = thread.result;

        synth.reset();
    }

    scratch.deleteRecursively();

    if (result.failed())
    {
        std::cerr << "lumenara-make-preset: " << result.getErrorMessage() << std::endl;
        return 1;
    }

    std::cout << "wrote the preset " << presetName << " into " << output.getFullPathName() << std::endl;
    return 0;
}
