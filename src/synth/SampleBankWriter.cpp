/*
 * Lays sounds end to end and stores them as one FLAC file plus a binary tree of regions pointing
 * into it. write() checks the name, has layOut() build both tree and audio in memory, then lets
 * writeAudio() encode, index and verify the audio before the tree is saved. Lengths and loop
 * points count internal frames, two for each 48 kHz frame of the bank, which is why halves appear
 * throughout.
 */
#include "SampleBankWriter.h"

#include "FlacSeekTable.h"
#include "SampleBankFiles.h"

#include "framework/FlacFileReader.h"
#include "framework/MySharedData.h"
#include "framework/SafeFileWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>

namespace
{
    constexpr int streamBufferBytes = 16384;
    constexpr int flacQualityOption = 8;
}

juce::File SampleBankWriter::audioFileFor (const juce::File& treeFile)
{
    // The whole name, dots included: the name the bank is looked up and uploaded by.
    return treeFile.getSiblingFile (SampleBankFiles::audioFileNameFor (SampleBankFiles::makeBankName (treeFile.getFileName())));
}

juce::ValueTree SampleBankWriter::layOut (const SoundList& sounds, juce::AudioBuffer<float>& concatenation)
{
    juce::ValueTree bank ("SFZPreset");
    bank.setProperty ("product_version", juce::String (MySharedData::getCurrentProductVersion(), 2), nullptr);
    bank.appendChild (juce::ValueTree ("global"), nullptr);

    // Summed in 64 bits so that the sum cannot wrap before it is compared; once it fits an int,
    // the running position cur fits as well.
    juce::int64 total = 0;
    for (auto* sound : sounds)
        total += sound->getLength();

    if (total > std::numeric_limits<int>::max())
        return {};

    // The old content is not kept and the memory may be reused uncleared, so the clear() that
    // follows is what makes any frame no sound fills silent.
    concatenation.setSize (2, static_cast<int> (total / 2), false, false, true);
    concatenation.clear();

    // Halves of whole frames are exact in double, at any length of bank.
    int cur = 0;

    for (auto* sound : sounds)
    {
        const auto len = sound->getLength();

        if (len == 0)
            continue;

        auto loopStart = sound->getLoopStart();
        auto loopEnd = sound->getLoopEnd();
        auto loops = sound->getLoopMode() != ZL_SamplerSound::noLoop && loopEnd > loopStart;

        if (sound->getLoopMode() == ZL_SamplerSound::loopContinuous)
        {
            // A continuous loop is stretched to the sound's last frame; one that would start at or
            // beyond that frame has nothing to repeat and is dropped.
            if (loopStart < len)
                loopEnd = len;
            else
                loops = false;
        }

        juce::ValueTree region ("region");
        sound->saveSFZRegion (region);
        // The regions share one audio file, which write() names once in the "global" child.
        region.removeProperty ("sample", nullptr);

        // With cur = 1001 and len = 500, offset is 500 (truncated) and end is 750.5; a loop start
        // of 100 becomes 550.5.
        region.setProperty ("offset", cur / 2, nullptr);
        region.setProperty ("end", (cur + len) * 0.5, nullptr);

        // Written whenever the sound loops, a loop from its first frame too: the region's own
        // loop opcodes count in its source file's frames, which mean nothing in the bank.
        if (loops)
        {
            region.setProperty ("loop_start", cur * 0.5 + loopStart * 0.5, nullptr);
            region.setProperty ("loop_end", cur * 0.5 + loopEnd * 0.5, nullptr);
        }
        else
        {
            region.removeProperty ("loop_start", nullptr);
            region.removeProperty ("loop_end", nullptr);
        }

        // This other spelling goes in both cases, as it would still count in the source file's
        // frames.
        region.removeProperty ("loopstart", nullptr);
        region.removeProperty ("loopend", nullptr);
        bank.appendChild (region, nullptr);

        // Rendered from the sample at the bank's rate, each at the 48 kHz frame its start falls in.
        const auto audio = sound->renderAtRate (bankSampleRate);
        const auto at = cur / 2;
        // Rounding can make a render longer than the room left: a lone sound of 3 internal frames
        // gets 1 bank frame, so a render of 2 is cut to 1.
        const auto count = juce::jmin (audio.getNumSamples(), concatenation.getNumSamples() - at);

        // Channels 0 and 1 are both read, so the render must have two channels, for a mono sound
        // too.
        for (int ch = 0; ch < 2 && count > 0; ++ch)
            concatenation.copyFrom (ch, at, audio, ch, 0, count);

        // Advances by the internal length, not by the frames copied, so rounding does not add up
        // from sound to sound.
        cur += len;
    }

    return bank;
}

juce::Result SampleBankWriter::write (const SoundList& sounds, const juce::File& treeFile)
{
    const auto bankName = SampleBankFiles::makeBankName (treeFile.getFileName());

    // The name must already be in its cleaned form. Otherwise the audio file, named from the
    // cleaned form, would not match the tree file beside it.
    if (bankName.isEmpty() || SampleBankFiles::childNamed (treeFile.getParentDirectory(), bankName) != treeFile)
        return juce::Result::fail ("\"" + treeFile.getFileName() + "\" cannot name a sample bank");

    juce::AudioBuffer<float> concatenation;
    auto bank = layOut (sounds, concatenation);

    if (! bank.isValid())
        return juce::Result::fail ("the sounds are too long for one sample bank");

    // Also reached when the sounds total a single internal frame, since half of that truncates to
    // 0.
    if (concatenation.getNumSamples() == 0)
        return juce::Result::fail ("there are no sounds to write");

    // The last look at a stop request in this class: once encoding has begun, it runs to its end.
    if (juce::Thread::currentThreadShouldExit())
        return juce::Result::fail ("stopped before the bank was written");

    const auto audioFile = audioFileFor (treeFile);

    // Audio goes first, so a failure here leaves an existing tree file untouched.
    if (auto r = writeAudio (concatenation, audioFile); r.failed())
        return r;

    // Child 0 is the "global" node, which layOut() appends before any region; keep it first.
    bank.getChild (0).setProperty ("sample", audioFile.getFileName(), nullptr);

    juce::MemoryOutputStream tree;
    bank.writeToStream (tree);
    return SafeFileWriter::replaceWithData (treeFile, tree.getData(), tree.getDataSize());
}

juce::Result SampleBankWriter::writeAudio (const juce::AudioBuffer<float>& audio, const juce::File& target)
{
    if (target.isDirectory())
        return juce::Result::fail (target.getFullPathName() + " is a folder");

    if (! target.getParentDirectory().createDirectory())
        return juce::Result::fail ("cannot create the folder " + target.getParentDirectory().getFullPathName());

    juce::TemporaryFile temp (target);
    bool written = false;

    {
        // The inner scope matters: leaving it destroys the writer, which finishes and closes the
        // file before it is read again below.
        auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile(), streamBufferBytes);

        if (! stream->openedOk())
            return juce::Result::fail ("cannot write " + temp.getFile().getFullPathName() + ": " + stream->getStatus().getErrorMessage());

        // A plain pointer is kept because the stream's status is still needed after the unique_ptr
        // has let go of it.
        auto* out = stream.get();
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (out, bankSampleRate, 2, 16, {}, flacQualityOption));

        if (writer == nullptr)
            return juce::Result::fail ("no FLAC writer for " + target.getFullPathName());

        // The writer owns the stream only once it has been created; releasing earlier would leak
        // the stream when no writer is made.
        stream.release();
        written = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) && out->getStatus().wasOk();
    }

    if (! written)
        return juce::Result::fail ("cannot write the bank audio " + target.getFullPathName());

    // With a seek point at every frame, a region's first frames and any page of it are found
    // at once when the bank is read.
    juce::TemporaryFile indexed (target);

    if (auto r = FlacSeekTable::copyWithSeekTable (temp.getFile(), indexed.getFile()); r.failed())
        return juce::Result::fail ("cannot write the bank audio " + target.getFullPathName() + ": " + r.getErrorMessage());

    // What a reader finds in the finished file is what counts.
    auto check = FlacFileReader::open (indexed.getFile());

    if (check == nullptr || check->lengthInSamples != audio.getNumSamples() || check->numChannels != 2)
        return juce::Result::fail ("cannot write the bank audio " + target.getFullPathName());

    // The reader has to close the file first, as Windows does not move a file that is open.
    check.reset();

    // Only this step touches the target, so a failure before it leaves the earlier audio in place;
    // both temporary files are removed on return.
    if (! indexed.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot move the bank audio into place as " + target.getFullPathName());

    return juce::Result::ok();
}
