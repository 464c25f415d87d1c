// The "Scan for Audio" view: the folders it starts with, its "Scan" button, and the veil it
// shows while the library scans, checked by its pixels.

#include "LibraryTestSupport.h"

#include "library/views/ScanForAudioUI.h"

namespace scanForAudioViewTest
{
using namespace lumenara::test;

namespace
{
    // Bases are constructed before members and destroyed after them, so the constructor and
    // destructor of FreshLibraryFolders enclose the whole life of library.
    struct ScanView : FreshLibraryFolders
    {
        ScanView()
        {
            // Each test starts from a settled library, so a scan it sees later is one it asked
            // for. The result is dropped because ASSERT_TRUE cannot be used in a constructor.
            settle (library);
        }

        static float brightnessAt (const juce::Image& image, int x, int y)
        {
            return image.getPixelAt (x, y).getBrightness();
        }

        LibraryManager library;
    };
}

TEST_F (ScanView, ScanMakesTheListedFoldersTheScanFoldersAndVeilsTheViewWhileItRuns)
{
    const auto kept = makeTempFolder ("kept");
    const auto added = makeTempFolder ("added");
    // Four hundred files make it likely that the scan still runs when the snapshot is taken. The
    // kept folder stays empty, so the same number is the sample count expected at the end.
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE (writeAudioFile (added.getChildFile (juce::String (i) + ".wav"), 0.01));

    juce::FileSearchPath start;
    start.add (kept);
    library.rescanLibrary (start);
    ASSERT_TRUE (settle (library));

    ScanForAudioUI view (library);
    EXPECT_EQ (view.getWidth(), 350);
    EXPECT_EQ (view.getHeight(), 420);
    EXPECT_EQ (view.getFolders().toString(), kept.getFullPathName());
    EXPECT_EQ (view.getScanButton().getBounds(), juce::Rectangle<int> (150, 390, 50, 20));

    const auto idle = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);

    // Edits stay in the view until "Scan" is pressed.
    auto folders = view.getFolders();
    // This is a copy, so adding to it reaches the view only through setFolders.
    folders.add (added);
    view.setFolders (folders);
    EXPECT_EQ (library.getScanPaths().getNumPaths(), 1);

    view.getScanButton().triggerClick();
    // triggerClick posts a message instead of calling the handler at once, so messages must be
    // pumped before the second path can appear.
    ASSERT_TRUE (pumpUntil ([&] { return library.getScanPaths().getNumPaths() == 2; }, 60000));

    // The flag is read on both sides of the snapshot. Only if both readings are true is the
    // picture known to show a running scan; a scan that ends early skips the veil check instead of
    // failing it.
    const auto scanning = library.isScanning();
    const auto veiled = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    const auto stillScanning = library.isScanning();

    ASSERT_TRUE (settle (library));
    EXPECT_EQ (library.getScanPaths().toString(), folders.toString());
    EXPECT_EQ (library.getSamples().getNumChildren(), 400);

    // The veil darkens the whole view, the folder list included; once the scan is over the
    // view's timer takes it away.
    if (scanning && stillScanning)
    {
        EXPECT_NE (veiled.getPixelAt (175, 100), idle.getPixelAt (175, 100));
        EXPECT_LE (brightnessAt (veiled, 175, 100), brightnessAt (idle, 175, 100));
    }

    // The library can be settled before the view's timer has fired, so the timer gets time to run
    // before the pixel is compared.
    pumpMessages (300);
    const auto after = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (after.getPixelAt (175, 100), idle.getPixelAt (175, 100));
}

TEST_F (ScanView, BesideTheScanButtonTheViewSaysHowManyFilesTheLastScanSkipped)
{
    const auto folder = makeTempFolder ("skips");
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("good.wav"), 0.1));
    const juce::File damaged[] { folder.getChildFile ("damaged.wav"), folder.getChildFile ("Kit/damaged.flac") };
    for (const auto& f : damaged)
    {
        f.getParentDirectory().createDirectory();
        ASSERT_TRUE (f.replaceWithText ("not audio at all"));
    }

    ScanForAudioUI view (library);
    juce::FileSearchPath paths;
    paths.add (folder);
    view.setFolders (paths);

    // The button covers x 150 to 200, so this strip of 130 by 20 pixels lies wholly to its right.
    // Comparing it with the blank one proves that the text is drawn, not just stored.
    const auto pixelsBesideTheButton = [&view]
    {
        const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
        juce::Array<juce::Colour> pixels;
        for (int y = 390; y < 410; ++y)
            for (int x = 210; x < 340; ++x)
                pixels.add (image.getPixelAt (x, y));
        return pixels;
    };

    EXPECT_EQ (view.getSkippedText(), "");
    const auto blank = pixelsBesideTheButton();

    struct Step { int damagedLeft; const char* says; };
    // The steps must run in falling order, since deleted files are not restored: 2 deletes
    // nothing, 1 deletes damaged[1], and 0 deletes damaged[0] as well.
    for (const auto& step : { Step { 2, "2 files skipped" }, Step { 1, "1 file skipped" }, Step { 0, "" } })
    {
        for (int i = step.damagedLeft; i < 2; ++i)
            damaged[i].deleteFile();

        view.getScanButton().triggerClick();
        ASSERT_TRUE (settle (library));
        ASSERT_TRUE (pumpUntil ([&] { return view.getSkippedText() == step.says; })) << view.getSkippedText();
        EXPECT_EQ (library.getSamples().getNumChildren(), 1);
        EXPECT_EQ (pixelsBesideTheButton() != blank, step.damagedLeft > 0) << step.says;
    }
}

} // namespace scanForAudioViewTest
