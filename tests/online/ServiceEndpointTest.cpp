/*
 * Checks the rules that decide which addresses may be used and which file an address stands for.
 * No server is needed: the functions are given strings or URLs and their results are compared
 * directly. The service's base address is read from the environment variable LUMENARA_SERVICE_URL,
 * which belongs to the whole process, so tests set it through use() and the fixture blanks it
 * afterwards. The download tests also depend on what is on disk, and some create files between
 * checks to change the answer. A refusal shows as an empty string, an empty URL or juce::File().
 */
#include "online/API_Adaptor.h"
#include "online/DownloadLocation.h"
#include "online/ServiceEndpoint.h"
#include "online/ServiceStream.h"

#include "framework/SystemSettings.h"
#include "framework/globals.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace serviceEndpointTest
{
namespace
{
    struct ServiceAddress : ::testing::Test
    {
        // Runs even when an assertion ended the test early, so no later test in the process
        // inherits this one's address.
        ~ServiceAddress() override { ::setenv ("LUMENARA_SERVICE_URL", "", 1); }
        void use (const char* base) { ::setenv ("LUMENARA_SERVICE_URL", base, 1); }
    };
}

TEST_F (ServiceAddress, OnlyHttpsOrThisMachineIsUsed)
{
    const std::pair<const char*, const char*> cases[] = {
        { "https://api.example.org",     "https://api.example.org/" },
        { "http://127.0.0.1:8765/",      "http://127.0.0.1:8765/" },
        { "http://localhost:8765",       "http://localhost:8765/" },
        { "http://[::1]:8765/",          "http://[::1]:8765/" },
        { "http://api.example.org/",     "" },
        { "http://127.0.0.1.evil.example/", "" },
        { "http://127.0.0.1@evil.example/", "" },
        { "ftp://127.0.0.1/",            "" },
        { "",                            "" },
    };

    for (auto [configured, used] : cases)
    {
        use (configured);
        EXPECT_EQ (ServiceEndpoint::getBase(), juce::String (used)) << configured;
        // Base and reason exclude each other: an address that is used has no reason, and one that
        // is not used always has one.
        EXPECT_EQ (ServiceEndpoint::whyUnavailable().isEmpty(), juce::String (used).isNotEmpty()) << configured;
    }

    use ("http://api.example.org/");
    EXPECT_TRUE (ServiceEndpoint::whyUnavailable().contains ("refused"));
    EXPECT_TRUE (ServiceEndpoint::forPath ("customer/login/").isEmpty());

    use ("https://api.example.org/v1/");
    // The path is appended to the whole base, so the "v1/" in it survives.
    EXPECT_EQ (ServiceEndpoint::forPath ("customer/login/").toString (false), "https://api.example.org/v1/customer/login/");
}

TEST_F (ServiceAddress, ARedirectKeepsToHttpsOrThisMachineAndNeverLeavesHttps)
{
    struct Case { const char* from; const char* to; bool followed; };
    // Both ends count. From this machine a redirect may go to HTTPS or stay local, but from HTTPS
    // only to HTTPS. A user name in the address or a missing host rules it out even then, and the
    // scheme's letter case does not matter.
    const Case cases[] = {
        { "https://api.example.org/a",  "https://cdn.example.org/b",  true },
        { "https://api.example.org/a",  "HTTPS://cdn.example.org/b",  true },
        { "http://127.0.0.1:8765/a",    "https://cdn.example.org/b",  true },
        { "http://127.0.0.1:8765/a",    "http://localhost:9/b",       true },
        { "https://api.example.org/a",  "http://cdn.example.org/b",   false },
        { "https://api.example.org/a",  "http://127.0.0.1:8765/b",    false },   // not even to this machine
        { "http://127.0.0.1:8765/a",    "http://cdn.example.org/b",   false },
        { "https://api.example.org/a",  "ftp://cdn.example.org/b",    false },
        { "https://api.example.org/a",  "https://user@cdn.example.org/b", false },
        { "https://api.example.org/a",  "https:///b",                 false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ServiceEndpoint::isAllowedRedirect (juce::URL (c.from), juce::URL::createWithoutParsing (c.to)), c.followed) << c.from << " -> " << c.to;
}

TEST_F (ServiceAddress, ARedirectsLocationIsReadAgainstTheAddressThatAnswered)
{
    // Port, folder, file and query are all present, so each result shows which of them were kept.
    const juce::String from ("http://h:1/a/b?x=1");
    // "c" replaces what follows the last slash, "?y=2" only the query, and an empty location means
    // the same address. "../c" is joined without being shortened. "mailto:" passes through, since
    // judging schemes is left to isAllowedRedirect. Spaces, control characters and non-ASCII
    // letters give an empty result.
    const std::pair<const char*, const char*> cases[] = {
        { "https://g/c#part",   "https://g/c" },
        { "//g:2/c",            "http://g:2/c" },
        { "/c?y=2",             "http://h:1/c?y=2" },
        { "c",                  "http://h:1/a/c" },
        { "../c",               "http://h:1/a/../c" },
        { "?y=2",               "http://h:1/a/b?y=2" },
        { "",                   "http://h:1/a/b?x=1" },
        { "mailto:x@g",         "mailto:x@g" },
        { "/a b",               "" },
        { "/caf\xc3\xa9",       "" },
        { "/a\tb",              "" },
    };

    for (auto [location, resolved] : cases)
        EXPECT_EQ (ServiceStream::resolveLocation (from, juce::String::fromUTF8 (location)), juce::String (resolved)) << location;

    EXPECT_EQ (ServiceStream::resolveLocation ("https://h", "c"), "https://h/c");
}

TEST_F (ServiceAddress, TheSettingIsHttpsByDefaultAndReadFromTheFile)
{
    SystemSettings settings;
    EXPECT_TRUE (settings.serviceURL.startsWith ("https://"));

    const auto file = lumenara::test::makeTempFolder ("settings").getChildFile ("system.settings");
    // The spaces around the address are there on purpose: loading has to trim them.
    file.replaceWithText (R"(<settings><setting name="serviceURL" value=" http://127.0.0.1:9/ "/></settings>)");
    settings.loadFrom (file);
    EXPECT_EQ (settings.serviceURL, "http://127.0.0.1:9/");
}

TEST_F (ServiceAddress, DownloadsLandInTheirFoldersUnderFileSafeNames)
{
    use ("https://api.example.org/");
    const auto downloads = SharedFolders::getUserFolder ("Downloads");
    const auto presets = SharedFolders::getUserFolder ("Presets");
    // Names are judged after decoding, so "..%2F" and "%2e%2e" are refused just like plain dots
    // and slashes. An address with no usable file gives juce::File().
    const auto at = [] (const char* address) { return DownloadLocation::forAddress (juce::URL (address)); };

    // The path below the host is kept under Downloads, with "%20" decoded and the number after
    // Media replaced: 5462 becomes 1.
    EXPECT_EQ (at ("https://cdn.example.org/API/Media/5462/Lumenara%20Synth/Pads_sample.flac"),
               downloads.getChildFile ("API/Media/1/Lumenara Synth/Pads_sample.flac"));
    // A preset's place comes from its parameters, not its path: product_name gives the folder and
    // preset_name the file, with ".fx" added. Other parameters such as x are ignored.
    EXPECT_EQ (at ("https://api.example.org/presets/download_preset/?preset_name=My%20Pad&product_name=Lumenara%20Synth&x=1"),
               presets.getChildFile ("Lumenara Synth/My Pad.fx"));

    // Names from the service that would leave their folder, or that no file system takes.
    for (auto* bad : { "https://cdn.example.org/API/..%2F..%2F..%2Fescape.txt",
                       "https://cdn.example.org/API/%2e%2e/%2e%2e/escape.txt",
                       "https://cdn.example.org/API/a%3Ab.wav",
                       "https://cdn.example.org/API/x%0A.wav",
                       "https://cdn.example.org/",
                       "https://api.example.org/presets/download_preset/?preset_name=..%2F..%2Fuser&product_name=Settings",
                       "https://api.example.org/presets/download_preset/?preset_name=x&product_name=..",
                       "https://api.example.org/presets/download_preset/?product_name=Lumenara%20Synth" })
        EXPECT_EQ (at (bad), juce::File()) << bad;

    // Forbidden characters are dropped, not replaced, and the ends are trimmed. A name made only
    // of such characters ends up empty, so callers have to expect that.
    EXPECT_EQ (DownloadLocation::makeFileSafe (" Rock: Roll?/* "), "Rock Roll");
    EXPECT_EQ (DownloadLocation::makeFileSafe ("/"), "");
}

TEST_F (ServiceAddress, APreviewIsAnsweredByTheFullClipOnceThatIsHere)
{
    use ("https://api.example.org/");
    const auto folder = SharedFolders::getUserFolder ("Downloads").getChildFile ("API/Media/1/Clips");
    const juce::URL preview ("https://cdn.example.org/API/Media/1/Clips/Loop%2001_p.mp3");

    // With no full clip on disk the preview keeps its own name. The checks below build on this
    // state, so their order matters.
    EXPECT_EQ (DownloadLocation::forAddress (preview), folder.getChildFile ("Loop 01_p.mp3"));

    folder.getChildFile ("Loop 01.mp3").create();
    EXPECT_EQ (DownloadLocation::forAddress (preview), folder.getChildFile ("Loop 01.mp3"));

    // Both full clips exist now, and the WAV is preferred to the MP3.
    folder.getChildFile ("Loop 01.wav").create();
    EXPECT_EQ (DownloadLocation::forAddress (preview), folder.getChildFile ("Loop 01.wav"));

    // Only "_p.mp3" names a preview: an upper-case P is a clip of its own.
    EXPECT_EQ (DownloadLocation::forAddress (juce::URL ("https://cdn.example.org/API/Media/1/Clips/Loop%2001_P.mp3")),
               folder.getChildFile ("Loop 01_P.mp3"));
}

TEST_F (ServiceAddress, APictureIsLookedForWhereItsAddressPointsWithoutTheDownloadRewrites)
{
    use ("https://api.example.org/");
    const auto media = SharedFolders::getUserFolder ("Downloads").getChildFile ("API/Media");
    // night.png exists only under 5462 and day.png only under 1, so every hit or miss tells which
    // folder was searched.
    ASSERT_TRUE (media.getChildFile ("5462/Covers/night.png").create().wasOk());
    ASSERT_TRUE (media.getChildFile ("1/Covers/day.png").create().wasOk());
    ASSERT_TRUE (media.getChildFile ("1/Clips/Loop 02.wav").create().wasOk());

    const std::pair<const char*, bool> cases[] = {
        { "https://cdn.example.org/API/Media/5462/Covers/night.png", true },
        { "https://cdn.example.org/API/Media/5462/Covers/day.png",   false },   // not read as folder 1
        { "https://cdn.example.org/API/Media/1/Covers/day.png",      true },
        { "https://cdn.example.org/API/Media/1/Clips/Loop%2002_p.mp3", false }, // the clip does not answer for its preview
        { "https://cdn.example.org/API/..%2F..%2F..%2Fnight.png",    false },
        { "API/Media/1/Covers/day.png",                              false },   // not a web address
    };

    for (const auto& [address, found] : cases)
        EXPECT_EQ (API_Adaptor::check_image_downloaded (juce::URL (address)), found) << address;
}

} // namespace serviceEndpointTest
