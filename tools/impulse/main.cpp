// Builds the space that a new Wispcatch plays: a synthetic room response rendered here, and the
// effect's factory preset "Default" whose asset is that impulse.
//
//   lumenara-make-impulse IMPULSE_FOLDER PRESETS_FOLDER
//
// The impulse lands in IMPULSE_FOLDER/Default Room.wav; the preset in
// PRESETS_FOLDER/Wispcatch/Core/Default.fx, the layout of every Presets folder. The build ships
// both with the plug-in. The effect runs with its folders in a scratch folder, so nothing of
// whoever builds is read or written.

#include "effects/modulation/WispcatchProcessor.h"
#include "framework/MySharedData.h"
#include "framework/ShippedFiles.h"
#include "presets/PresetFile.h"
#include "presets/PresetFolders.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr const char* presetName = "Default";

    /** A small, bright room: the direct sound, a dozen early reflections in the first 40 ms
        from walls at a few metres, then a diffuse tail whose noise decays to -60 dB in 0.9 s
        and loses its highs as it goes (air and soft walls). Seeded, so every build makes the
        same file. */
    juce::AudioBuffer<float> renderRoom()
    {
        const auto length = (int) (1.2 * sampleRate);
        juce::AudioBuffer<float> ir (1, length);
        ir.clear();
        auto* x = ir.getWritePointer (0);
        juce::Random random (0x5eedf00d);

        x[0] = 1.0f;

        const float reflectionsMs[] { 3.1f, 5.3f, 7.9f, 9.4f, 12.2f, 14.8f, 17.5f, 21.0f, 24.6f, 28.3f, 33.7f, 38.9f };
        for (auto ms : reflectionsMs)
        {
            const auto at = (int) (ms * 0.001f * (float) sampleRate);
            const auto sign = random.nextBool() ? 1.0f : -1.0f;
            x[at] += sign * 0.55f * std::exp (-ms / 30.0f);
        }

        // The tail fades in over the reflections and decays exponentially (-60 dB at rt60).
        const auto rt60 = 0.9;
        const auto tailStart = (int) (0.008 * sampleRate);
        float lowpassed = 0.0f;
        for (int i = tailStart; i < length; ++i)
        {
            const auto t = (double) (i - tailStart) / sampleRate;
            const auto envelope = std::pow (10.0, -3.0 * t / rt60) * juce::jmin (1.0, t / 0.03);
            // The one-pole low-pass closes from about 9 kHz to 2 kHz over the first second.
            const auto cutoff = 9000.0 * std::pow (2000.0 / 9000.0, juce::jmin (1.0, t));
            const auto a = (float) std::exp (-juce::MathConstants<double>::twoPi * cutoff / sampleRate);
            lowpassed = a * lowpassed + (1.0f - a) * (random.nextFloat() * 2.0f - 1.0f);
            x[i] += (float) (0.35 * envelope) * lowpassed * 3.0f;
        }

        // The last 50 ms fade to nothing, so the response ends without a click.
        const auto fade = (int) (0.05 * sampleRate);
        ir.applyGainRamp (0, length - fade, fade, 1.0f, 0.0f);
        ir.setSample (0, length - 1, 0.0f);
        return ir;
    }

    bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (! stream->openedOk())
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();
        return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    /** The preset: a new Wispcatch at its defaults, "Mix" at its default too, whose asset is
        the impulse (where the service files an impulse of the effect's pack). */
    juce::Result writePreset (const juce::File& output)
    {
        auto effect = std::make_unique<WispcatchProcessor>();
        auto* mix = effect->getControlParameter (WispcatchProcessor::mixIndex);
        mix->updateValue (mix->getDefaultValue(), true, 0.0);

        auto meta = effect->metaTree.isValid() ? effect->metaTree : juce::ValueTree ("meta");
        meta.setProperty ("name", presetName, nullptr);
        meta.setProperty ("preset_name", presetName, nullptr);
        meta.setProperty ("pack", "Core", nullptr);
        meta.setProperty ("tags", "room small bright", nullptr);
        meta.setProperty ("comments", "A small bright room: the space a new Wispcatch plays.", nullptr);
        meta.setProperty ("product_name", effect->getName(), nullptr);
        meta.setProperty ("product_version", juce::String (MySharedData::getCurrentProductVersion(), 2), nullptr);

        auto asset = meta.getOrCreateChildWithName ("asset", nullptr);
        asset.setProperty ("name", juce::File (ShippedFiles::defaultImpulseName).getFileNameWithoutExtension(), nullptr);
        asset.setProperty ("download_link", "https://media.lumenara.invalid/API/Media/5462/Wispcatch/"
                                                + juce::URL::addEscapeChars (ShippedFiles::defaultImpulseName, false), nullptr);

        juce::MemoryBlock state;
        effect->getStateInformation (state);

        const auto file = output.getChildFile (effect->getName()).getChildFile ("Core").getChildFile (juce::String (presetName) + PresetFolders::extension);
        return PresetFile::write (PresetFile::build (meta, state, presetName), file);
    }

    void pointFoldersAt (const juce::File& scratch)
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

        ::setenv ("LUMENARA_SERVICE_URL", "", 1);
    }
}

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: lumenara-make-impulse IMPULSE_FOLDER PRESETS_FOLDER" << std::endl;
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto impulses = cwd.getChildFile (juce::CharPointer_UTF8 (argv[1]));
    const auto presets = cwd.getChildFile (juce::CharPointer_UTF8 (argv[2]));

    if (! writeWav (impulses.getChildFile (ShippedFiles::defaultImpulseName), renderRoom()))
    {
        std::cerr << "lumenara-make-impulse: cannot write into " << impulses.getFullPathName() << std::endl;
        return 1;
    }

    const auto scratch = presets.getChildFile (".impulse-" + juce::String ((int) ::getpid()));
    pointFoldersAt (scratch);

    juce::Result result { juce::Result::ok() };
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = writePreset (presets);
    }

    scratch.deleteRecursively();

    if (result.failed())
    {
        std::cerr << "lumenara-make-impulse: " << result.getErrorMessage() << std::endl;
        return 1;
    }

    std::cout << "wrote " << ShippedFiles::defaultImpulseName << " and the preset " << presetName << std::endl;
    return 0;
}
