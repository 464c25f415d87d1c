// Builds the instrument the product plays when no other is loaded: samples rendered by our own
// string model at several root keys and two velocity layers, and the SFZ file that maps them.
//
//   lumenara-make-instrument OUTPUT_FOLDER

#include "PianoToneModel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
    // Rendering and the WAV header share this rate; if they differed, the samples would play off
    // pitch.
    constexpr double sampleRate = 48000.0;

    bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
    {
        // FileOutputStream opens an existing file at its end, so an old sample left in place would
        // have the new one appended.
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (! stream->openedOk())
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));
        if (writer == nullptr)
            return false;
        // The writer now owns the stream and deletes it; had its creation failed, the unique_ptr
        // would still do so.
        stream.release();
        return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
}

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: lumenara-make-instrument OUTPUT_FOLDER" << std::endl;
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::CharPointer_UTF8 (argv[1])));
    const auto samples = folder.getChildFile ("samples");
    if (! samples.createDirectory())
    {
        std::cerr << "lumenara-make-instrument: cannot create " << samples.getFullPathName() << std::endl;
        return 1;
    }

    // Root keys every five semitones from A0 to C8; each covers the keys up to the next.
    juce::Array<int> roots;
    // Gives 21, 26 and so on up to 106, the last step not above 108.
    for (int key = 21; key <= 108; key += 5)
        roots.add (key);

    // The velocity ranges must meet without gap or overlap; the float is the strength the layer is
    // rendered at.
    const struct { int lo, hi; float velocity; const char* name; } layers[] = {
        { 1, 80, 0.45f, "soft" },
        { 81, 127, 0.95f, "hard" },
    };

    juce::String sfz;
    sfz << "// Clean Grand: rendered by lumenara-make-instrument\n"
        << "<control> default_path=samples/\n"
        << "<global> loop_mode=no_loop ampeg_release=0.4\n";

    for (auto& layer : layers)
    {
        sfz << "<group> lovel=" << layer.lo << " hivel=" << layer.hi << "\n";

        for (int i = 0; i < roots.size(); ++i)
        {
            const auto root = roots[i];
            // A region reaches two keys either side of its root: 26 takes 24 to 28, and 31 starts
            // at 29. The outermost regions stretch to 0 and 127.
            const auto lokey = i == 0 ? 0 : root - 2;
            const auto hikey = i == roots.size() - 1 ? 127 : roots[i + 1] - 3;
            // Higher notes decay sooner and get shorter files: root 21 gives 7.5, held to 7.0;
            // root 61 about 4.6; roots from 91 up 2.5.
            const auto seconds = juce::jlimit (2.5, 7.0, 7.5 - (root - 21) / 14.0);

            const auto name = juce::String ("grand_") + juce::String (root) + "_" + layer.name + ".wav";
            // The seed is fixed for a root and layer but differs between them, so the partials'
            // phases vary from sample to sample.
            const auto audio = PianoToneModel::render (root, layer.velocity, sampleRate, seconds, (juce::uint32) (root * 7 + layer.lo));

            if (! writeWav (samples.getChildFile (name), audio))
            {
                std::cerr << "lumenara-make-instrument: cannot write " << name << std::endl;
                return 1;
            }

            sfz << "<region> sample=" << name << " pitch_keycenter=" << root
                << " lokey=" << lokey << " hikey=" << hikey << "\n";
        }
    }

    // Written last, so a sample that fails ends the run before the map is replaced.
    const auto sfzFile = folder.getChildFile ("Clean Grand.sfz");
    if (! sfzFile.replaceWithText (sfz))
    {
        std::cerr << "lumenara-make-instrument: cannot write " << sfzFile.getFullPathName() << std::endl;
        return 1;
    }

    std::cout << "wrote " << sfzFile.getFullPathName() << std::endl;
    return 0;
}
