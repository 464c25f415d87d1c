#pragma once

// MP3 files as an encoder makes them: a tone written here as WAV, encoded by LAME (Debian's
// lame, which tools/install-deps.sh installs) at a constant or variable bit rate, in joint
// stereo, behind an ID3v2 tag with a cover picture.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

namespace lumenara::test::mp3
{
    /** A tone of hz on the left channel and of 1.5 × hz on the right, at half scale. */
    struct Sound
    {
        const char* fileName;
        double rate;
        int channels;
        const char* lameOptions;   // separated by spaces
        bool withCover = false;    // an ID3v2 tag with a title and a picture before the audio
        double seconds = 2.0;
        double hz = 440.0;

        juce::int64 frames() const noexcept           { return (juce::int64) std::llround (seconds * rate); }
        double hzOfChannel (int channel) const noexcept { return channel == 0 ? hz : 1.5 * hz; }
    };

    inline std::ostream& operator<< (std::ostream& os, const Sound& s) { return os << s.fileName; }

    /** The file's name as a test's name: "cbr-stereo-44k.mp3" is "CbrStereo44k". */
    inline std::string testNameOf (const Sound& s)
    {
        juce::String name;
        for (const auto& word : juce::StringArray::fromTokens (juce::File (s.fileName).getFileNameWithoutExtension(), "-", {}))
            name << word.substring (0, 1).toUpperCase() << word.substring (1);
        return name.toStdString();
    }

    /** A constant bit rate in stereo at 44.1 kHz, a variable one in mono at 22.05 kHz (MPEG-2,
        whose frames reach further back into the ones before them), and joint stereo at 48 kHz
        behind a tag with a cover picture. */
    inline std::vector<Sound> soundFiles()
    {
        return {
            { "cbr-stereo-44k.mp3", 44100.0, 2, "-b 128 -m s" },
            { "vbr-mono-22k.mp3", 22050.0, 1, "-V 5 -m m" },
            { "joint-stereo-48k-tagged.mp3", 48000.0, 2, "-b 192 -m j", true },
        };
    }

    inline juce::File writeToneWav (const juce::File& file, const Sound& s)
    {
        juce::AudioBuffer<float> audio (s.channels, (int) s.frames());
        for (int c = 0; c < s.channels; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * s.hzOfChannel (c) * i / s.rate));

        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), s.rate,
                                                                             (unsigned int) s.channels, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return file;
    }

    /** A picture of noise, some kilobytes of PNG, for the tag. */
    inline juce::File writeCover (const juce::File& file)
    {
        juce::Image picture (juce::Image::RGB, 64, 64, false);
        juce::Random random (82);
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                picture.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));

        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (picture, out);
        return file;
    }

    /** The sound encoded by lame into folder, under its file name; a failure is reported. */
    inline juce::File encode (const juce::File& folder, const Sound& s)
    {
        const auto mp3 = folder.getChildFile (s.fileName);
        const auto wav = writeToneWav (folder.getChildFile (mp3.getFileNameWithoutExtension() + "-source.wav"), s);

        juce::StringArray command { "lame", "--quiet" };
        command.addTokens (s.lameOptions, " ", {});
        if (s.withCover)
            command.addArray ({ "--tt", "A tone", "--ti", writeCover (folder.getChildFile ("cover.png")).getFullPathName() });
        command.addArray ({ wav.getFullPathName(), mp3.getFullPathName() });

        mp3.deleteFile();
        juce::ChildProcess lame;
        const auto started = lame.start (command, juce::ChildProcess::wantStdErr);
        const auto said = started ? lame.readAllProcessOutput() : juce::String ("lame cannot be started (tools/install-deps.sh installs it)");
        EXPECT_TRUE (started && lame.waitForProcessToFinish (60000) && lame.getExitCode() == 0 && mp3.existsAsFile())
            << s.fileName << ": " << said;
        return mp3;
    }

    /** The frequency of a steady tone in one channel: its rising zero crossings per second,
        within a crossing of the count's span. */
    inline double frequencyOf (const juce::AudioBuffer<float>& b, int channel, int start, int count, double rate)
    {
        if (count < 2 || start + count > b.getNumSamples())
            return 0.0;

        const auto* d = b.getReadPointer (channel, start);
        const auto crossings = std::inner_product (d, d + count - 1, d + 1, 0, std::plus<>(),
                                                   [] (float a, float next) { return a < 0.0f && next >= 0.0f ? 1 : 0; });
        return crossings * rate / (count - 1);
    }

    /** How far the frequency lies from the expected one, in cents. */
    inline double centsOff (double hz, double expected)
    {
        return hz > 0.0 ? 1200.0 * std::log2 (hz / expected) : 1.0e9;
    }
}
