// The editors of the chorus, flanger, delay, convolution processor and Wispcatch on a real
// screen (the program runs under Xvfb): mouse gestures go through the window's peer, and what
// the editors show is read back from the window's pixels.

#include "SpaceTestSupport.h"
#include "effects/EffectEditorTestSupport.h"

#include "effects/modulation/ChorusProcessor.h"
#include "effects/modulation/ChorusUI.h"
#include "effects/modulation/ConvolutionProcessor.h"
#include "effects/modulation/DelayProcessor.h"
#include "effects/modulation/DelayUI.h"
#include "effects/modulation/FIRImpulseFilterUI.h"
#include "effects/modulation/FlangerProcessor.h"
#include "effects/modulation/FlangerUI.h"
#include "effects/modulation/WispcatchProcessor.h"
#include "effects/modulation/WispcatchUI.h"
#include "framework/InternalPluginType.h"
#include "framework/globals.h"
#include "presets/SearchLayout.h"
#include "support/TestFolders.h"

namespace spaceEditorsWindowTest
{
using namespace editortest;

namespace
{
    // Writes a tenth of a second (4800 samples) of mono impulse at 48 kHz: every fifth sample is
    // positive, the others negative and 0.4 times as high, under an exponential fall. Sample 0 is
    // exactly 1.0 and is the peak; by sample 4795 the height is about 0.008. The peak checks
    // further down rest on this loud start and quiet end.
    juce::File writeImpulse (const juce::File& file)
    {
        juce::AudioBuffer<float> h (1, 4800);
        for (int i = 0; i < h.getNumSamples(); ++i)
            h.setSample (0, i, std::exp (-0.001f * (float) i) * (i % 5 == 0 ? 1.0f : -0.4f));
        spacetest::writeWav (file, h, 48000.0);
        return file;
    }

    // Counts matches pixel by pixel, with the area given in the image's own coordinates. Callers
    // compare the count with a threshold, never with an exact number, since antialiased edges
    // blend a colour with its surroundings.
    int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += coloursClose (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
        return n;
    }

    // Repaints the editor and lets messages run first, so that state changed just before the call
    // has reached the components. The snapshot covers the whole window at scale 1, so one image
    // pixel is one unit of the window's coordinates, and an area inside a nested component has to
    // be converted to the window's first.
    juce::Image windowPicture (EditorOnScreen& screen)
    {
        screen.editor->repaint();
        pumpMessages (40);
        return screen.window.createComponentSnapshot (screen.window.getLocalBounds(), true, 1.0f);
    }
}

TEST (SpaceEditorsOnScreen, EverySliderDrivesItsParameterAndFollowsIt)
{
    // The second number is how many sliders the check is to find, so a control added to or taken
    // from an editor needs its count changed here.
    struct Case { int type; int sliders; };
    // Chorus 4 ("Stereo" has no place), flanger 8, delay 22 (two lines of ten with their
    // filter gains hidden, "Dry" and "Wet"; "Enabled" and the lines' time offsets have none).
    const Case cases[] { { CHORUS_TYPE, 4 }, { FLANGER_TYPE, 8 }, { DELAY_TYPE, 22 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        // Each case gets an editor of its own, gone at the end of the pass, so no parameter moved
        // for one effect carries over to the next.
        EditorOnScreen screen (c.type);
        checkEverySliderDrivesAndFollowsItsParameter (screen, c.sliders);
    }

    // The convolution processor is only ever embedded: its own editor has its "Mix".
    EditorOnScreen convolver (std::make_unique<ConvolutionProcessor>());
    checkEverySliderDrivesAndFollowsItsParameter (convolver, 1);
}

// Drags across each two-way pad and reads both parameters back as normalised values. A pad's
// vertical axis runs upwards while screen coordinates run downwards, so ending at 0.35 of the
// height from the top means a value of 0.65.
TEST (SpaceEditorsOnScreen, DraggingAPadSetsBothOfItsParameters)
{
    struct Case
    {
        int type;
        // Finds the pad inside an editor that does not exist until the loop opens it, which is why
        // the table holds functions and not components. The casts are to references, so an editor
        // of another class throws instead of giving null.
        std::function<juce::Component& (juce::Component&)> pad;
        int xIndex, yIndex;
        float xTolerance = 0.1f;   // a rate on a beat grid lands on the nearest grid value
    };

    using D = DelayProcessor;
    // A delay parameter's index is the first line's start, plus one line's length for the second
    // line, plus the offset within the line. The filter case thus tests the second line and the
    // LFO case the first.
    const Case cases[] {
        { CHORUS_TYPE, [] (juce::Component& e) -> juce::Component& { return dynamic_cast<ChorusUI&> (e).getGraph(); },
          ChorusProcessor::freqIndex, ChorusProcessor::depthIndex },
        { FLANGER_TYPE, [] (juce::Component& e) -> juce::Component& { return dynamic_cast<FlangerUI&> (e).getGraph(); },
          FlangerProcessor::freqIndex, FlangerProcessor::depthIndex },
        { FLANGER_TYPE, [] (juce::Component& e) -> juce::Component& { return dynamic_cast<FlangerUI&> (e).getGoniometer(); },
          FlangerProcessor::feedbackIndex, FlangerProcessor::spreadIndex },
        { DELAY_TYPE, [] (juce::Component& e) -> juce::Component& { return dynamic_cast<DelayUI&> (e).getFilterGraph (1); },
          D::firstLineIndex + D::parametersPerLine + D::freqOffset, D::firstLineIndex + D::parametersPerLine + D::resOffset },
        { DELAY_TYPE, [] (juce::Component& e) -> juce::Component& { return dynamic_cast<DelayUI&> (e).getLfoGraph (0); },
          D::firstLineIndex + D::lfoFreqOffset, D::firstLineIndex + D::lfoAmountOffset, 0.15f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + ": " + juce::String (c.xIndex) + ", " + juce::String (c.yIndex));
        EditorOnScreen screen (c.type);
        auto& pad = c.pad (*screen.editor);

        // Away from the corner selectors, which a press would open instead.
        dragThroughPeer (pad, at (pad, 0.2f, 0.8f), at (pad, 0.6f, 0.35f));
        // The drag starts at 0.2 on both axes and ends at 0.6 and 0.65, further apart than any
        // tolerance here, so a pad that took only the press and not the movement would fail.
        EXPECT_NEAR (screen.param (c.xIndex).getValue(), 0.6f, c.xTolerance);
        EXPECT_NEAR (screen.param (c.yIndex).getValue(), 0.65f, 0.05f);
        // The release must end the gesture; a host would otherwise go on treating the parameter as
        // held by the user.
        EXPECT_FALSE (screen.param (c.xIndex).isGesturing());
    }
}

// Pins the delay editor's layout to the pixel, then switches one filter's gain on and off to see
// that the sliders and the pad's vertical axis follow.
TEST (SpaceEditorsOnScreen, TheDelaysLayoutAndAFilterThatUsesGain)
{
    EditorOnScreen screen (DELAY_TYPE);
    auto& editor = screen.view<DelayUI>();
    using D = DelayProcessor;
    auto* p = dynamic_cast<D*> (screen.processor.get());

    // The two lines are equal columns 350 wide with a gap of 4, so the second starts at 354 and
    // "Dry" at 708. The LFO graphs keep the same place in their columns: 87 and 354 + 87 = 441.
    EXPECT_EQ (editor.getFilterGraph (0).getBounds(), juce::Rectangle<int> (0, 40, 350, 280));
    EXPECT_EQ (editor.getFilterGraph (1).getBounds(), juce::Rectangle<int> (354, 40, 350, 280));
    EXPECT_EQ (editor.getLfoGraph (0).getBounds(), juce::Rectangle<int> (87, 348, 175, 50));
    EXPECT_EQ (editor.getLfoGraph (1).getBounds(), juce::Rectangle<int> (441, 348, 175, 50));
    EXPECT_EQ (editor.getSlider (D::dryIndex)->getBounds(), juce::Rectangle<int> (708, 40, 20, 280));
    EXPECT_EQ (editor.getSlider (D::wetIndex)->getBounds(), juce::Rectangle<int> (728, 40, 20, 280));
    EXPECT_EQ (editor.getSlider (D::firstLineIndex + D::lfoPhaseOffset)->getX(), 305);
    EXPECT_EQ (editor.getSlider (D::firstLineIndex + D::parametersPerLine + D::lfoFreqOffset)->getX(), 354);
    EXPECT_EQ (editor.getSlider (D::firstLineIndex + D::mixOffset)->getName(), "Mix");
    EXPECT_EQ (editor.getSlider (D::firstLineIndex + D::lfoAmountOffset)->getName(), "Amt");

    // A shape that uses gain: the gain slider shows, the three share the row, the pad moves gain.
    auto& gain = p->lineParam (0, D::filterGainOffset);
    // Enabling the parameter by hand stands for choosing such a shape. A change message is
    // delivered later on the message thread, so the editor has not heard of it until messages are
    // pumped.
    gain.setEnabled (true);
    p->sendChangeMessage();
    pumpMessages (40);
    auto* gainSlider = editor.getSlider (D::firstLineIndex + D::filterGainOffset);
    EXPECT_TRUE (gainSlider->isShowing());
    // The row starts at 320, where the filter graph ends (40 + 280). Three sliders of 116 take 348
    // of the column's 350.
    EXPECT_EQ (gainSlider->getBounds(), juce::Rectangle<int> (233, 320, 116, 20));
    EXPECT_EQ (editor.getSlider (D::firstLineIndex + D::resOffset)->getWidth(), 116);

    auto& pad = editor.getFilterGraph (0);
    auto& res = p->lineParam (0, D::resOffset);
    // Resonance is compared exactly, not within a tolerance: while gain has the vertical axis, a
    // drag must not touch resonance at all.
    const auto resBefore = res.getValue();
    dragThroughPeer (pad, at (pad, 0.2f, 0.8f), at (pad, 0.6f, 0.35f));
    EXPECT_NEAR (gain.getValue(), 0.65f, 0.05f);
    EXPECT_EQ (res.getValue(), resBefore);

    gain.setEnabled (false);
    p->sendChangeMessage();
    pumpMessages (40);
    EXPECT_FALSE (gainSlider->isShowing());
    // This drag ends at half the height, so resonance has to arrive at 0.5, which shows that the
    // axis went back to it once gain was disabled.
    dragThroughPeer (pad, at (pad, 0.2f, 0.8f), at (pad, 0.6f, 0.5f));
    EXPECT_NEAR (res.getValue(), 0.5f, 0.05f);
}

TEST (SpaceEditorsOnScreen, TheChorusMarksTheDelayOverItsGraph)
{
    EditorOnScreen screen (CHORUS_TYPE);
    auto& editor = screen.view<ChorusUI>();
    auto& chorus = *screen.processor;

    // Some audio sweeps the delay away from zero.
    auto block = spacetest::click (512, 0, 0.5f);
    juce::MidiBuffer midi;
    // The same buffer is processed in place 40 times, so each pass takes the previous output as
    // its input. What counts is the 20480 samples of running time that move the delay, not the
    // sound.
    for (int i = 0; i < 40; ++i)
        chorus.processBlock (block, midi);

    // The marker has to lie strictly left of the middle: the middle column is checked for white
    // below, and the two colours could not both be found if the columns were one.
    const auto x = editor.getDelayMarkerX (editor.getWidth());
    EXPECT_LT (x, editor.getWidth() / 2);
    EXPECT_GE (x, 0);

    const auto picture = windowPicture (screen);
    // Looks at a strip one pixel wide and 30 high, of which at least 21 pixels must match, leaving
    // up to nine for whatever else is drawn there. The marker's x is used as the window's x, which
    // needs the editor at the window's left edge.
    EXPECT_GT (pixelsNear (picture, { x, 5, 1, 30 }, juce::Colour (ChorusUI::markerColour), 10), 20);
    EXPECT_GT (pixelsNear (picture, { editor.getWidth() / 2, 5, 1, 30 }, juce::Colours::white, 10), 20);
}

TEST (SpaceEditorsOnScreen, TheConvolutionEditorLoadsAUsersOwnImpulseAndDrawsIt)
{
    EditorOnScreen screen (std::make_unique<ConvolutionProcessor>());
    auto& editor = screen.view<FIRImpulseFilterUI>();
    auto& convolver = dynamic_cast<ConvolutionProcessor&> (*screen.processor);
    auto& view = editor.getImpulseView();

    EXPECT_EQ (editor.getLoadButton().getBounds(), juce::Rectangle<int> (258, 2, 40, 40));
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (36, 48, 254, 70));
    EXPECT_FALSE (view.getBounds().intersects (editor.getSlider (0)->getBounds()));
    // Taken before anything is loaded, as the ground against which the drawn response is compared.
    const auto empty = screen.pictureOf (view);

    // A file of the user's own, wherever it lies, is the impulse from where it is.
    const auto own = writeImpulse (lumenara::test::makeTempFolder ("own impulses").getChildFile ("Stairs.wav"));
    // A name with a text extension, at which no file was written, must leave the impulse unset.
    editor.loadImpulseFile (own.withFileExtension ("txt"));
    EXPECT_EQ (convolver.getImpulseFile(), juce::File());
    editor.loadImpulseFile (own);
    EXPECT_EQ (convolver.getImpulseFile(), own);
    // The number of peaks is fixed whatever the impulse's length. The first holds the file's
    // opening sample of 1.0, and the last covers the tail, where the samples have fallen to about
    // 0.01.
    ASSERT_EQ (view.getPeaks().size(), IR_Histogram::numPeaks);
    EXPECT_NEAR (view.getPeaks()[0], 1.0f, 0.01f);
    EXPECT_LT (view.getPeaks().getLast(), 0.05f);

    // The response is drawn: loud at its start (left), quiet at its end (right).
    pumpMessages (40);
    const auto drawn = screen.pictureOf (view);
    EXPECT_GT (differingPixels (empty, drawn), 500);
    // Counts the bright pixels of one column, leaving out four rows at the top and bottom so that
    // the view's edge does not count as response.
    const auto column = [&drawn] (int x) { int n = 0; for (int y = 4; y < drawn.getHeight() - 4; ++y) n += drawn.getPixelAt (x, y).getBrightness() > 0.3f ? 1 : 0; return n; };
    EXPECT_GT (column (6), column (drawn.getWidth() - 6) + 20);

    // "load" opens a chooser for impulse files.
    clickThroughPeer (editor.getLoadButton());
    EXPECT_NE (editor.getOpenChooser(), nullptr);
}

// Checks what shows when the editor opens, then opens the browser and closes the controls. The
// order matters, because the buttons toggle: each click is judged from the state the one before it
// left.
TEST (SpaceEditorsOnScreen, WispcatchsTogglesShowItsControlsAndBrowser)
{
    EditorOnScreen screen (WISPCATCH_TYPE);
    auto& editor = screen.view<WispcatchUI>();

    // It opens on its controls and, with no picture of the space, its impulse's picture.
    EXPECT_TRUE (editor.getPanel().isShowing());
    EXPECT_TRUE (editor.getMeter().isShowing());
    EXPECT_TRUE (editor.getImpulsePicture().isShowing());
    {
        // The shipped impulse's response is drawn in it: much of it unlike its ground.
        auto& impulse = editor.getImpulsePicture();
        const auto picture = windowPicture (screen).getClippedImage (screen.window.getLocalArea (&impulse, impulse.getLocalBounds()));
        // The rim of 4 pixels is left out so that a border alone cannot pass, and more than a
        // tenth of the picture's pixels must differ from the background colour.
        EXPECT_GT (pixelsUnlike (picture, picture.getBounds().reduced (4), impulse.findColour (StyleSheet::deepBackgroundColourId)),
                   picture.getWidth() * picture.getHeight() / 10);
    }
    EXPECT_FALSE (editor.getBrowser().isShowing());
    EXPECT_FALSE (editor.getLoadButton().isShowing());
    EXPECT_FALSE (editor.getImageButton().isShowing());
    EXPECT_EQ (editor.getCompressorGraph(), nullptr);
    // The meter stands 4 pixels right of the panel (4 + 115 + 4 = 123). The panel and the browser,
    // checked below, both end at 456: 33 + 423 and 28 + 428.
    EXPECT_EQ (editor.getPanel().getBounds(), juce::Rectangle<int> (4, 33, 115, 423));
    EXPECT_EQ (editor.getMeter().getBounds(), juce::Rectangle<int> (123, 306, 25, 149));
    EXPECT_EQ (editor.getMeter().getGainSlider()->getName(), "V");

    // Seven knobs in the panel and "Out" as the meter's fader.
    checkEverySliderDrivesAndFollowsItsParameter (screen, 8);

    clickThroughPeer (editor.getBrowserButton());
    EXPECT_TRUE (editor.getBrowser().isShowing());
    EXPECT_TRUE (editor.getLoadButton().isShowing());
    EXPECT_EQ (editor.getBrowser().getBounds(), juce::Rectangle<int> (644, 28, 276, 428));

    clickThroughPeer (editor.getControlsButton());
    EXPECT_FALSE (editor.getPanel().isShowing());
    EXPECT_FALSE (editor.getMeter().isShowing());
    // The browser is still open here, so this also shows that it brings no sliders of its own.
    EXPECT_EQ (visibleSliders (editor).size(), 0);
}

TEST (SpaceEditorsOnScreen, WispcatchsKeptSceneShowsWhatChangesInIt)
{
    // The picture, the panel and the browser are kept as one picture: each change in them
    // must reach the window, and what is hidden must leave it.
    EditorOnScreen screen (WISPCATCH_TYPE);
    auto& editor = screen.view<WispcatchUI>();
    const auto panelArea = juce::Rectangle<int> (4, 33, 115, 423), browserArea = juce::Rectangle<int> (644, 28, 276, 428);
    // Takes an area in the editor's coordinates, converts it to the window's and cuts it from a
    // fresh picture. A clipped image refers to the pixels of the whole one; the copy gives it
    // pixels of its own to be compared later.
    const auto areaOf = [&screen, &editor] (juce::Rectangle<int> area)
    {
        return windowPicture (screen).getClippedImage (screen.window.getLocalArea (&editor, area)).createCopy();
    };

    // The panel shows from the start, the browser not.
    const auto shownPanel = areaOf (panelArea), bareBrowser = areaOf (browserArea);
    clickThroughPeer (editor.getControlsButton());
    clickThroughPeer (editor.getBrowserButton());
    // One click on each button swaps the two: the panel goes and the browser comes. Both areas
    // must change by more than 1000 pixels, a small part of the panel's 48645.
    EXPECT_GT (differingPixels (shownPanel, areaOf (panelArea)), 1000);
    EXPECT_GT (differingPixels (bareBrowser, areaOf (browserArea)), 1000);

    clickThroughPeer (editor.getControlsButton());
    clickThroughPeer (editor.getBrowserButton());
    // A second click on each brings back the opening state, and the window must look as it did at
    // first, but for a handful of pixels.
    EXPECT_LT (differingPixels (shownPanel, areaOf (panelArea)), 10);
    EXPECT_LT (differingPixels (bareBrowser, areaOf (browserArea)), 10);

    // A new picture of the space replaces the old one under everything.
    const auto file = lumenara::test::makeTempFolder ("wisp picture").getChildFile ("Red.png");
    juce::Image red (juce::Image::RGB, 64, 32, false);
    red.clear (red.getBounds(), juce::Colours::red);
    {
        // The stream closes at the end of this block, so the whole file is on disk before the
        // editor reads it.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (red, out));
    }
    const auto centre = juce::Rectangle<int> (editor.getWidth() / 2 - 20, editor.getHeight() / 2 - 20, 40, 40);
    // Asks only that red clearly outweighs green at the editor's middle, not for pure red, so that
    // shading laid over the picture does not matter.
    const auto redAt = [&] { const auto shot = areaOf (centre); const auto c = shot.getPixelAt (20, 20); return c.getRed() > c.getGreen() + 80; };
    EXPECT_FALSE (redAt());
    editor.loadImage (file);
    EXPECT_TRUE (redAt());
    // The impulse's picture is only a substitute and gives way once there is a picture of the
    // space.
    EXPECT_FALSE (editor.getImpulsePicture().isVisible());
}

TEST (SpaceEditorsOnScreen, WispcatchMakesAPresetOfAnImpulseAndWarnsOfAMissingOne)
{
    EditorOnScreen screen (WISPCATCH_TYPE);
    auto& editor = screen.view<WispcatchUI>();
    auto& wisp = dynamic_cast<WispcatchProcessor&> (*screen.processor);
    const auto folder = lumenara::test::makeTempFolder ("wisp own");

    const auto text = folder.getChildFile ("notes.txt");
    text.replaceWithText ("not audio");
    const auto before = wisp.getConvolver().getImpulseFile();
    // A file that is not audio must leave the current impulse as it was.
    editor.loadImpulseFile (text);
    EXPECT_EQ (wisp.getConvolver().getImpulseFile(), before);

    // The extension is in capitals on purpose: it must be accepted all the same, and must not end
    // up in the preset's name.
    const auto stairwell = writeImpulse (folder.getChildFile ("Stairwell.WAV"));
    // An id is planted first so that its removal can be seen: a preset made from the user's own
    // file must not keep the id of the one loaded before.
    wisp.metaTree.setProperty ("id", 77, nullptr);
    editor.loadImpulseFile (stairwell);
    EXPECT_EQ (wisp.getConvolver().getImpulseFile(), stairwell);
    EXPECT_EQ (wisp.metaTree["preset_name"].toString(), "Stairwell");
    EXPECT_EQ (wisp.metaTree["name"].toString(), "Stairwell");
    EXPECT_EQ (wisp.metaTree["product_name"].toString(), "Wispcatch");
    EXPECT_FALSE (wisp.metaTree.hasProperty ("id"));

    // The file goes: the editor says so in the middle, in orange.
    const auto centre = juce::Rectangle<int> (editor.getWidth() / 2 - 200, editor.getHeight() / 2 - 20, 400, 40);
    EXPECT_LT (pixelsNear (windowPicture (screen), centre, juce::Colour (0xffff8c00)), 10);
    // Nothing tells the editor that the file is gone; it gets only the repaint and the messages
    // that windowPicture brings. Counting orange before and after shows that the warning comes
    // from the deletion.
    stairwell.deleteFile();
    EXPECT_GT (pixelsNear (windowPicture (screen), centre, juce::Colour (0xffff8c00)), 50);

    // Feedback: a banner over everything until it is clicked ...
    wisp.feedbackDetected = true;
    pumpUntil ([&editor] { return editor.getFeedbackBanner().isVisible(); }, 2000);
    ASSERT_TRUE (editor.getFeedbackBanner().isShowing());
    clickThroughPeer (editor.getFeedbackBanner());
    // The click must clear the processor's flag as well as hide the banner, or the banner would
    // have cause to return.
    EXPECT_FALSE (wisp.feedbackDetected.load());
    EXPECT_FALSE (editor.getFeedbackBanner().isVisible());

    // ... or until the effect plays again by itself.
    wisp.feedbackDetected = true;
    ASSERT_TRUE (pumpUntil ([&editor] { return editor.getFeedbackBanner().isVisible(); }, 2000));
    wisp.feedbackDetected = false;
    EXPECT_TRUE (pumpUntil ([&editor] { return ! editor.getFeedbackBanner().isVisible(); }, 2000));
}

// The preset's name loses its space on the way to the file name: "Big Hall" is looked up as
// "BigHall" with one of several extensions.
TEST (SpaceEditorsOnScreen, WispcatchsPictureIsFoundByThePresetsName)
{
    const auto folder = SharedFolders::getUserFolder ("Downloads/API/Media").getChildFile ("30").getChildFile ("Wispcatch");
    ASSERT_TRUE (folder.createDirectory());

    struct Case { const char* existing; const char* expected; };
    // The files pile up in the folder from case to case, so the last pass has all four and must
    // pick the png. "JPG" and "jpg" count as two files only where the file system tells capitals
    // apart.
    const Case cases[] { { nullptr, nullptr }, { "BigHall.JPG", "BigHall.JPG" }, { "BigHall.jpg", "BigHall.jpg" },
                         { "BigHall.jpeg", "BigHall.jpeg" }, { "BigHall.png", "BigHall.png" } };

    // Each file added outranks the ones before it.
    for (const auto& c : cases)
    {
        if (c.existing != nullptr)
            folder.getChildFile (c.existing).replaceWithText ("picture");
        EXPECT_EQ (WispcatchUI::findLocalPicture ("Big Hall"), c.expected != nullptr ? folder.getChildFile (c.expected) : juce::File());
    }

    // All four pictures are still in the folder here, yet a name with path parts and an empty name
    // must both find nothing.
    EXPECT_EQ (WispcatchUI::findLocalPicture ("../../Big Hall"), juce::File());
    EXPECT_EQ (WispcatchUI::findLocalPicture (""), juce::File());
    // The folder is not a temporary one: pictures left in it would break the first case of the
    // next run, which expects none.
    folder.deleteRecursively();
}

} // namespace spaceEditorsWindowTest
