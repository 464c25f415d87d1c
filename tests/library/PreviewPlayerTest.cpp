// The preview player as the master drives it: real files decoded, resampled to the working
// rate, mixed block by block on a simulated audio thread.

#include "LibraryTestSupport.h"

#include "library/PreviewPlayer.h"
#include "support/AllocationCount.h"
#include "support/HostileOggFiles.h"
#include "support/StandinServer.h"

#include <limits>
#include <thread>

namespace previewPlayerTest
{
using namespace lumenara::test;

namespace
{
    struct Preview : ::testing::Test
    {
        Preview()
        {
            player.prepareToPlay (512, 44100.0);
        }

        /** Waits until the player has what it was asked for last (it loads on a thread of its
            own) and says whether that plays. */
        bool loaded()
        {
            return pumpUntil ([this] { return ! player.isLoading(); }, 30000) && player.isPlaying();
        }

        /** Pulls blocks as the master would until the preview stops; returns what was mixed. */
        juce::AudioBuffer<float> render (int blockSize = 512, int maxSamples = 44100 * 10)
        {
            juce::AudioBuffer<float> out (2, maxSamples);
            out.clear();
            juce::AudioBuffer<float> block (2, blockSize);

            int done = 0;
            while (player.isPlaying() && done + blockSize <= maxSamples)
            {
                block.clear();
                player.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
                for (int c = 0; c < 2; ++c)
                    out.copyFrom (c, done, block, c, 0, blockSize);
                done += blockSize;
            }

            out.setSize (2, done, true);
            return out;
        }

        /** The index after the last sample that is not silent. */
        static int soundingLength (const juce::AudioBuffer<float>& b)
        {
            for (int i = b.getNumSamples(); --i >= 0;)
                if (std::abs (b.getSample (0, i)) > 1.0e-6f)
                    return i + 1;
            return 0;
        }

        static int zeroCrossings (const juce::AudioBuffer<float>& b, int channel, int start, int length)
        {
            int n = 0;
            for (int i = start + 1; i < start + length; ++i)
                if ((b.getSample (channel, i - 1) < 0.0f) != (b.getSample (channel, i) < 0.0f))
                    ++n;
            return n;
        }

        juce::File folder = makeTempFolder ("previews");
        AudioPlayer player;
    };
}

TEST_F (Preview, A48kFileAtAWorkingRateOf44k1PlaysItsFirstThreeSourceSecondsAtPitch)
{
    const auto file = folder.getChildFile ("tone48k.wav");
    ASSERT_TRUE (writeAudioFile (file, 5.0, 48000.0, 2, 1000.0));

    player.play (file.getFullPathName());
    ASSERT_TRUE (loaded());
    EXPECT_EQ (player.getPlayingItem(), file.getFullPathName());

    // 132300 source samples (three seconds at the working rate) last 2.76 s at 44.1 kHz.
    const auto expected = (int) (132300.0 * 44100.0 / 48000.0);
    EXPECT_NEAR (player.getPreviewLength(), expected, 2);

    const auto out = render();
    EXPECT_NEAR (soundingLength (out), expected, 4);
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getPlayPosition(), 0);
    EXPECT_EQ (player.getPlayingItem(), "");

    // 1000 Hz stays 1000 Hz: 2000 sign changes per second of output.
    EXPECT_NEAR (zeroCrossings (out, 0, 1000, 44100), 2000, 4);
    EXPECT_NEAR (zeroCrossings (out, 1, 1000, 44100), 2000, 4);
}

TEST_F (Preview, AFileFarBelowTheWorkingRatePlaysThreeSecondsOfItAtPitch)
{
    // Ten seconds at 8 kHz: what makes three seconds at the working rate (24000 source
    // samples) plays, not the 16.5 s that 132300 source samples would make.
    const auto file = folder.getChildFile ("tone8k.wav");
    ASSERT_TRUE (writeAudioFile (file, 10.0, 8000.0, 1, 500.0));

    player.play (file.getFullPathName());
    ASSERT_TRUE (loaded());
    EXPECT_NEAR (player.getPreviewLength(), 132300, 2);

    const auto out = render();
    EXPECT_NEAR (soundingLength (out), 132300, 4);
    EXPECT_NEAR (zeroCrossings (out, 0, 1000, 44100), 1000, 4);
}

TEST_F (Preview, AMonoFileFillsBothChannels)
{
    const auto file = folder.getChildFile ("mono.flac");
    ASSERT_TRUE (writeAudioFile (file, 0.5, 44100.0, 1, 300.0));

    player.play (file.getFullPathName());
    ASSERT_TRUE (loaded());
    EXPECT_EQ (player.getPreviewChannels(), 1);

    const auto out = render();
    EXPECT_EQ (soundingLength (out), 22050);
    EXPECT_GT (out.getMagnitude (0, 0, out.getNumSamples()), 0.4f);
    for (int i = 0; i < out.getNumSamples(); i += 97)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << i;
}

TEST_F (Preview, APreviewEndingMidBlockAddsOnlyWhatIsLeftFadesAndStops)
{
    const auto file = folder.getChildFile ("short.wav");
    ASSERT_TRUE (writeAudioFile (file, 0.1, 44100.0, 1, 441.0));   // 4410 samples
    player.play (file.getFullPathName());
    ASSERT_TRUE (loaded());

    juce::AudioBuffer<float> block (2, 1000);
    for (int b = 0; b < 4; ++b)
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
    EXPECT_EQ (player.getPlayPosition(), 4000);

    // The master's own signal is in the block: the preview is added to it, nothing else changes.
    for (int i = 0; i < 1000; ++i)
        block.setSample (0, i, 0.25f);
    block.clear (1, 0, 1000);

    {
        ScopedAllocationCount allocations;
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        if (ScopedAllocationCount::isAvailable())
            EXPECT_EQ (allocations.get(), 0);
    }

    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getPlayPosition(), 0);
    for (int i = 410; i < 1000; ++i)
        ASSERT_EQ (block.getSample (0, i), 0.25f) << i;
    EXPECT_NEAR (block.getSample (1, 409), 0.0f, 0.01f);       // faded out at the very end
    EXPECT_GT (block.getMagnitude (1, 0, 200), 0.1f);

    const auto before = block.getSample (0, 100);
    player.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
    EXPECT_EQ (block.getSample (0, 100), before);
}

TEST_F (Preview, PlayingTheLoadedFileAgainRestartsItWithoutReadingIt)
{
    const auto file = folder.getChildFile ("again.wav");
    ASSERT_TRUE (writeAudioFile (file, 0.5, 44100.0, 1, 500.0));
    player.play (file.getFullPathName());
    ASSERT_TRUE (loaded());

    const auto first = render();
    ASSERT_FALSE (player.isPlaying());

    // Changed on disk meanwhile: the loaded preview plays, from its start.
    ASSERT_TRUE (writeAudioFile (file, 0.2, 44100.0, 1, 2000.0));
    player.play (file.getFullPathName());
    EXPECT_FALSE (player.isLoading());
    EXPECT_TRUE (player.isPlaying());
    EXPECT_EQ (player.getPlayPosition(), 0);
    EXPECT_EQ (render().getSample (0, 300), first.getSample (0, 300));

    // Positions beyond the preview do nothing; a missing file stops, then forgets.
    player.play (player.getPreviewLength() + 1);
    EXPECT_FALSE (player.isPlaying());
    player.play (100);
    EXPECT_TRUE (player.isPlaying());
    player.play (folder.getChildFile ("gone.wav").getFullPathName());
    EXPECT_FALSE (player.isPlaying());
    EXPECT_TRUE (player.isFileLoaded());
    player.play (folder.getChildFile ("gone.wav").getFullPathName());
    EXPECT_FALSE (player.isFileLoaded());
}

TEST_F (Preview, AnUnpreparedPlayerAndFilesNoFormatReadsPlayNothing)
{
    AudioPlayer unprepared;
    const auto file = folder.getChildFile ("tone.wav");
    ASSERT_TRUE (writeAudioFile (file, 0.2));
    unprepared.play (file.getFullPathName());
    EXPECT_FALSE (unprepared.isLoading());
    EXPECT_FALSE (unprepared.isPlaying());

    const auto text = folder.getChildFile ("text.wav");
    text.replaceWithText ("no audio");
    player.play (text.getFullPathName());
    EXPECT_FALSE (loaded());
    EXPECT_EQ (player.getPlayingItem(), "");
}

TEST_F (Preview, SamplesThatAreNotAudioPlayAsSilenceAndFloatsOfOddSizesNotAtAll)
{
    // A 32-bit float clip at the working rate with a NaN, infinities and a huge value in it
    // plays as the same clip with silence in their place.
    const auto writeClip = [this] (const juce::String& name, bool damaged)
    {
        juce::AudioBuffer<float> clip (2, 22050);
        for (int i = 0; i < clip.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                clip.setSample (c, i, 0.5f * (float) std::sin (0.03 * i));

        const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 1.0e38f };
        for (int k = 0; k < 4; ++k)
            clip.setSample (k % 2, 1000 * (k + 1), damaged ? bad[k] : 0.0f);

        const auto file = folder.getChildFile (name);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (clip, 0, clip.getNumSamples());
        return file;
    };

    const auto damaged = writeClip ("damaged.wav", true), mended = writeClip ("mended.wav", false);
    player.play (mended.getFullPathName());
    ASSERT_TRUE (loaded());
    const auto expected = render();
    player.play (damaged.getFullPathName());
    ASSERT_TRUE (loaded());
    const auto heard = render();

    ASSERT_EQ (heard.getNumSamples(), expected.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < heard.getNumSamples(); ++i)
            ASSERT_EQ (heard.getSample (c, i), expected.getSample (c, i)) << c << " " << i;

    // A WAV that declares 16-bit floating-point samples would be read as integers: noise.
    juce::MemoryOutputStream header;
    header.write ("RIFFxxxxWAVEfmt ", 16);
    header.writeInt (16);
    header.writeShort (3);            // floating point
    header.writeShort (2);
    header.writeInt (44100);
    header.writeInt (44100 * 4);
    header.writeShort (4);
    header.writeShort (16);           // bits per sample
    header.write ("data", 4);
    header.writeInt (8000);
    for (int i = 0; i < 8000; ++i)
        header.writeByte ((char) (i * 13));

    const auto odd = folder.getChildFile ("half.wav");
    odd.replaceWithData (header.getData(), header.getDataSize());
    player.play (odd.getFullPathName());
    EXPECT_FALSE (loaded());
}

TEST_F (Preview, AWebPreviewPlaysAndTheSameAddressRestartsWithoutFetching)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed";

    const auto url = standin.address ("API/Media/1/Lumenara%20Synth/clips/Loop%2001_p.mp3");
    player.play (url);
    ASSERT_TRUE (loaded());
    EXPECT_EQ (player.getPlayingItem(), url.toString (true));
    EXPECT_NEAR (player.getPreviewLength(), 0.25 * 44100, 2);   // the stand-in's preview lasts 0.25 s

    juce::AudioBuffer<float> block (2, 512);
    player.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
    player.play (url);
    EXPECT_EQ (player.getPlayPosition(), 0);
    EXPECT_EQ (standin.requestsTo ("API/Media/1/Lumenara Synth/clips/Loop 01_p.mp3").size(), 1);

    // Plain http to another machine is never fetched; the old preview has stopped.
    player.play (juce::URL ("http://example.org/preview_p.mp3"));
    EXPECT_FALSE (player.isLoading());
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getPreviewLength(), 0);
}

TEST_F (Preview, AWebPreviewFollowsRedirectsOnlyToAddressesTheServiceMayUse)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed";

    const auto path = [] (int n) { return "API/Media/1/Lumenara Synth/clips/Loop " + juce::String (n) + "_p.mp3"; };
    const auto on = [&path] (const juce::String& base, int n) { return base + juce::URL::addEscapeChars (path (n), false); };

    // 0.0.0.0 is not this machine under the service's rule, yet Linux connects to it here: it
    // stands for a plain-http server elsewhere that answers.
    const struct { const char* what; juce::String base; int asked, served; bool plays; } cases[] {
        { "to this machine under another name", standin.getOtherBase(), 21, 31, true },
        { "to plain http elsewhere", standin.getBase().replace ("127.0.0.1", "0.0.0.0"), 22, 32, false },
    };

    for (const auto& c : cases)
    {
        standin.redirect (path (c.asked), 302, on (c.base, c.served));
        const auto before = standin.requests().size();

        player.play (juce::URL (on (standin.getBase(), c.asked)));
        EXPECT_EQ (loaded(), c.plays) << c.what;

        juce::StringArray fetched;
        for (const auto& request : standin.requests())
            fetched.add (request["path"].toString());
        fetched.removeRange (0, before);

        if (c.plays)
        {
            EXPECT_EQ (fetched.joinIntoString (" | "), path (c.asked) + " | " + path (c.served)) << c.what;
            EXPECT_NEAR (player.getPreviewLength(), 0.25 * 44100, 2) << c.what;
            EXPECT_GT (render().getMagnitude (0, 0, 11000), 0.1f) << c.what;
        }
        else
        {
            EXPECT_EQ (fetched.joinIntoString (" | "), path (c.asked)) << c.what;
            EXPECT_EQ (player.getPreviewLength(), 0) << c.what;
        }
    }
}

TEST_F (Preview, ChainedOggsWhosePartsDisagreeAreNotPlayedFromAFileOrTheWebAndAgreeingOnesAre)
{
    // JUCE's reader plays a chained file at its first part's channels and rate: a later part
    // with fewer channels was read past libvorbis's buffers, and one click on its row, or on a
    // store clip that was such a file, ended the host.
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed";

    namespace hostileOgg = lumenara::test::hostileOgg;
    const auto stereo = hostileOgg::encode (9600);   // 48 kHz
    const struct { const char* name; juce::MemoryBlock bytes; bool plays; } cases[] {
        { "four-then-two-channels.ogg", hostileOgg::chain (hostileOgg::encode (4800, 4), stereo), false },
        { "stereo-then-mono.ogg", hostileOgg::chain (stereo, hostileOgg::encode (4800, 1)), false },
        { "mono-third.ogg", hostileOgg::chain (hostileOgg::chain (stereo, hostileOgg::encode (4800)), hostileOgg::encode (4800, 1)), false },
        { "44k1-then-22k05-mono.ogg", hostileOgg::chain (hostileOgg::encode (8820, 2, 44100.0), hostileOgg::encode (4410, 1, 22050.0)), false },
        { "agreeing.ogg", hostileOgg::chain (stereo, hostileOgg::encode (4800)), true },
    };

    int clipId = 4000;
    for (const auto& c : cases)
    {
        const auto file = lumenara::test::hostile::write (folder.getChildFile (c.name), c.bytes);
        standin.addClip (++clipId, file);
        const auto url = standin.address ("API/Media/1/Lumenara%20Synth/" + juce::String (c.name));

        for (const auto fromTheWeb : { false, true })
        {
            player.stop();
            if (fromTheWeb)
                player.play (url);
            else
                player.play (file.getFullPathName());

            EXPECT_EQ (loaded(), c.plays) << c.name << (fromTheWeb ? " from the web" : "");

            if (! c.plays)
                continue;

            // 14400 frames at 48 kHz, played at 44.1 kHz.
            EXPECT_EQ (player.getPlayingItem(), fromTheWeb ? url.toString (true) : file.getFullPathName());
            EXPECT_NEAR (player.getPreviewLength(), 13230, 2) << (fromTheWeb ? "from the web" : "");
            EXPECT_GT (render().getMagnitude (0, 0, 13000), 0.1f);
        }
    }
}

TEST_F (Preview, LoadsWhileTheAudioThreadMixesNeverTearTheBlock)
{
    // Two previews of constant level (fading to silence at their ends): a block never holds
    // anything beyond them, as freed or half-written memory would.
    const auto quiet = folder.getChildFile ("quiet.wav");
    const auto loud = folder.getChildFile ("loud.wav");
    for (const auto& [file, level] : { std::pair (quiet, 0.25f), std::pair (loud, 0.5f) })
    {
        juce::AudioBuffer<float> dc (1, 44100);
        for (int i = 0; i < dc.getNumSamples(); ++i)
            dc.setSample (0, i, level);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), 44100.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        out.release();
        writer->writeFromAudioSampleBuffer (dc, 0, dc.getNumSamples());
    }

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, strange { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 64);
        while (running.load())
        {
            block.clear();
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
            for (int i = 0; i < 64; ++i)
            {
                const auto v = block.getSample (1, i);
                if (! (v >= 0.0f && v <= 0.501f))
                    ++strange;
            }
            ++blocks;
        }
    });

    for (int i = 0; i < 200; ++i)
    {
        player.play ((i % 2 == 0 ? quiet : loud).getFullPathName());
        if (i % 5 == 0)
            loaded();   // most loads are superseded at once; these are swapped in while blocks mix
        if (i % 7 == 0)
            player.stop();
        if (i % 11 == 0)
            player.play (juce::URL ("http://example.org/none_p.mp3"));   // refused: the preview goes
    }

    while (blocks.load() < 1000)
        juce::Thread::sleep (1);
    running = false;
    audio.join();

    EXPECT_EQ (strange.load(), 0);
}

TEST_F (Preview, WhileAWebPreviewLoadsTheMastersBlocksCarryNothingOfIt)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed";

    const auto file = folder.getChildFile ("local.wav");
    ASSERT_TRUE (writeAudioFile (file, 2.0, 44100.0, 1, 500.0));
    player.play (file.getFullPathName());
    ASSERT_TRUE (loaded());

    juce::StringPairArray slow;
    slow.set ("delay_ms", "700");
    standin.misbehave ("API/Media/*", "slow", -1, slow);

    // The local preview stops at once; the master's own signal passes untouched meanwhile.
    player.play (standin.address ("API/Media/1/Lumenara%20Synth/clips/Loop%2001_p.mp3"));
    EXPECT_FALSE (player.isPlaying());

    int blocksDuringLoad = 0;
    juce::AudioBuffer<float> block (2, 256);

    while (player.isLoading())
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.25f, 256);

        player.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        const auto untouched = block.findMinMax (0, 0, 256) == juce::Range<float> (0.25f, 0.25f)
                            && block.findMinMax (1, 0, 256) == juce::Range<float> (0.25f, 0.25f);

        // The loader may be between the preview starting and its flag: a block may then carry
        // the new preview, never anything while none plays.
        if (untouched)
            ++blocksDuringLoad;
        else
            EXPECT_TRUE (player.isPlaying()) << "a block carried something while no preview played";
        juce::Thread::sleep (5);
    }

    EXPECT_GT (blocksDuringLoad, 0);
    EXPECT_TRUE (player.isPlaying());
    EXPECT_NEAR (player.getPreviewLength(), 0.25 * 44100, 2);
}

TEST_F (Preview, ASlowWebPreviewLoadsBehindTheCallerAndOnlyTheLatestRequestPlays)
{
    // The window that asks must not wait for the network: play returns while the stand-in
    // still holds an answer that would play, a second request for that address fetches
    // nothing more, and a request for another item breaks the slow one off.
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed";

    const juce::String slowPath ("API/Media/1/Lumenara Synth/clips/Loop 01_p.mp3");
    const auto slowURL = standin.address ("API/Media/1/Lumenara%20Synth/clips/Loop%2001_p.mp3");
    const auto otherURL = standin.address ("API/Media/1/Lumenara%20Synth/clips/Loop%2002_p.mp3");

    juce::StringPairArray slow;
    slow.set ("delay_ms", "3000");   // within the time-out: the answer would play
    standin.misbehave (slowPath, "slow", -1, slow);

    player.play (slowURL);
    EXPECT_TRUE (player.isLoading());
    EXPECT_FALSE (player.isPlaying());
    ASSERT_TRUE (pumpUntil ([&] { return standin.requestsTo (slowPath).size() == 1; }));

    player.play (slowURL);
    player.play (otherURL);
    ASSERT_TRUE (loaded());
    EXPECT_EQ (player.getPlayingItem(), otherURL.toString (true));

    render();
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getPlayingItem(), "");
    EXPECT_EQ (standin.requestsTo (slowPath).size(), 1);

    // Stopping drops a load under way.
    player.play (slowURL);
    player.stop();
    EXPECT_FALSE (player.isLoading());

    // A player that goes while its fetch waits for an answer breaks it off.
    {
        AudioPlayer leaving;
        leaving.prepareToPlay (512, 44100.0);
        leaving.play (slowURL);
        EXPECT_TRUE (leaving.isLoading());
    }
    EXPECT_FALSE (player.isPlaying());
}

} // namespace previewPlayerTest
