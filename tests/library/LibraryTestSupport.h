#pragma once

#include "library/LibraryFiles.h"
#include "library/LibraryManager.h"

#include "framework/globals.h"
#include "support/MessagePump.h"
#include "support/TestFolders.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace lumenara::test
{
    /** Writes a real audio file through JUCE's writer of the format its extension names: a
        sine of the given frequency, so that readers and resamplers can be checked by what
        they give back. */
    inline bool writeAudioFile (const juce::File& file, double seconds, double rate = 8000.0, int channels = 1,
                                double frequency = 440.0)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        auto* format = formats.findFormatForFileExtension (file.getFileExtension());
        if (format == nullptr)
            return false;

        file.getParentDirectory().createDirectory();
        file.deleteFile();

        std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
        if (out == nullptr)
            return false;

        const auto quality = file.hasFileExtension (".ogg") ? 5 : 0;
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (out.get(), rate, (unsigned int) channels, 16, {}, quality));
        if (writer == nullptr)
            return false;
        out.release();

        const auto total = (int) std::llround (seconds * rate);
        juce::AudioBuffer<float> block (channels, 4096);

        for (int done = 0; done < total;)
        {
            const auto n = juce::jmin (4096, total - done);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    block.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (done + i) / rate));

            if (! writer->writeFromAudioSampleBuffer (block, 0, n))
                return false;
            done += n;
        }

        return true;
    }

    /** An MPEG-1 layer III file of silent frames (44.1 kHz, mono, 128 kbit/s): a real stream
        that any MP3 decoder plays, made without an encoder. */
    inline void writeSilentMp3 (const juce::File& file, double seconds)
    {
        constexpr int frameBytes = 417, samplesPerFrame = 1152;
        const auto frames = (int) std::ceil (seconds * 44100.0 / samplesPerFrame);

        juce::MemoryBlock data ((size_t) frames * frameBytes, true);
        auto* bytes = static_cast<juce::uint8*> (data.getData());

        for (int f = 0; f < frames; ++f)
        {
            auto* frame = bytes + f * frameBytes;
            frame[0] = 0xff;
            frame[1] = 0xfb;    // MPEG-1, layer III, no CRC
            frame[2] = 0x90;    // 128 kbit/s, 44100 Hz, no padding
            frame[3] = 0xc0;    // mono
        }

        file.getParentDirectory().createDirectory();
        file.replaceWithData (data.getData(), data.getSize());
    }

    /** Waits until the library has merged its stored lists and the scan under way is done. */
    inline bool settle (LibraryManager& library, int timeoutMs = 20000)
    {
        const auto done = pumpUntil ([&] { return library.isCatalogueLoaded() && ! library.isScanning(); }, timeoutMs);
        pumpMessages (50);   // what the scan delivered last is merged on the message thread
        return done;
    }

    inline juce::StringArray pathsIn (const juce::ValueTree& list)
    {
        juce::StringArray paths;
        for (const auto& entry : list)
            paths.add (entry["path"].toString());
        return paths;
    }

    /** Each test starts from a first start: no library files, no samples, no downloads. */
    struct FreshLibraryFolders : ::testing::Test
    {
        FreshLibraryFolders()
        {
            for (auto* folder : { "Library", "Samples", "Downloads", "Presets" })
            {
                SharedFolders::getUserFolder (folder).deleteRecursively();
                SharedFolders::getUserFolder (folder).createDirectory();
            }
        }
    };

    /** Counts the library's change messages. */
    struct ChangeCounter : juce::ChangeListener
    {
        explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
        ~ChangeCounter() override                               { broadcaster.removeChangeListener (this); }
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

        juce::ChangeBroadcaster& broadcaster;
        int count = 0;
    };
}
