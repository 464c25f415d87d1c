// An audio file from outside through AudioFileOpener, which every reader of audio files goes
// through (clips, SFZ samples, bank audio, impulses, a render's input), under each name such
// a file may have: it is opened or refused; one opened is read in blocks at places the input
// gives, as a voice that starts a note inside a sample, or a seek, reads it.
//
// The input: one byte that picks the file's name (WAV, AIFF, FLAC, Ogg Vorbis, MP3, or a name
// no format claims), one byte for each place read (its share of the frames, in 256ths), then
// the file's bytes.

#include "FuzzSupport.h"

#include "framework/AudioFileOpener.h"

namespace
{
    constexpr const char* names[] { "input.wav", "input.aif", "input.flac", "input.ogg", "input.mp3", "input.bin" };
    constexpr size_t numPlaces = 4;
    constexpr int blockFrames = 1024;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1 + numPlaces)
        return 0;

    const auto& folder = FuzzSupport::scratchFolder ("audio");
    folder.deleteRecursively();
    folder.createDirectory();

    const auto file = folder.getChildFile (names[data[0] % std::size (names)]);
    file.replaceWithData (data + 1 + numPlaces, size - 1 - numPlaces);

    AudioFileOpener::Opened opened;
    if (AudioFileOpener::open (file, opened).failed())
        return 0;

    auto& reader = *opened.reader;

    if (opened.frames <= 0 || reader.numChannels < 1 || (int) reader.numChannels > AudioFileOpener::maxChannels)
        FuzzSupport::fail ("a file was opened with no frames or a channel count outside the limits");

    juce::AudioBuffer<float> block ((int) reader.numChannels, blockFrames);

    // A block from each place, the last one running past the end of the frames.
    for (size_t i = 0; i < numPlaces; ++i)
    {
        const auto start = opened.frames * data[1 + i] / 256;
        (void) reader.read (block.getArrayOfWritePointers(), block.getNumChannels(), start, blockFrames);
    }

    (void) reader.read (block.getArrayOfWritePointers(), block.getNumChannels(), opened.frames - blockFrames / 2, blockFrames);
    return 0;
}
