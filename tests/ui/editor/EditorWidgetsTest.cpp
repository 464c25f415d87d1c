// The small parts of the editor's frame: the CPU meter, the tap-tempo box, the favourite-preset
// slots, the notification overlay, the colour chooser and the main menu.

#include "ui/editor/ColorShifter.h"
#include "ui/editor/CPU_Monitor.h"
#include "ui/editor/MetronomeWidget.h"
#include "ui/editor/NotificationScreen.h"
#include "ui/editor/PresetQuickLaunch.h"

#include "framework/globals.h"
#include "support/TestFolders.h"
#include "EditorTestSupport.h"

namespace editorWidgetsTest
{
using namespace lumenara::test;

//==============================================================================
TEST (CpuMeter, RisesAtOnceFallsSlowlyAndTurnsRedAboveHalf)
{
    defaultStyle();
    ViewProcessor p ("Meter", 100, 100);
    CPU_Monitor meter (&p);
    EXPECT_EQ (meter.getBounds(), juce::Rectangle<int> (0, 0, 50, 15));

    // The meter takes the load in as it is painted, so each snapshot counts as one step of the
    // smoothing.
    p.cpuLoad = 0.2f;
    snapshot (meter);
    p.cpuLoad = 0.8f;
    snapshot (meter);
    EXPECT_FLOAT_EQ (meter.getShownLoad(), 0.8f);

    p.cpuLoad = 0.2f;
    snapshot (meter);
    // One paint on the way down keeps 95 % of the shown load and takes 5 % of the new one: 0.76 +
    // 0.01 = 0.77, although the load itself has already dropped to 0.2.
    EXPECT_NEAR (meter.getShownLoad(), 0.8f * 0.95f + 0.2f * 0.05f, 1.0e-6f);

    // Green below one half; at 0.75 halfway to red.
    EXPECT_EQ (CPU_Monitor::barColourFor (0.4f, 0.4f), juce::Colour (0xff008000));
    EXPECT_EQ (CPU_Monitor::barColourFor (0.75f, 0.75f), juce::Colour (0xff008000).interpolatedWith (juce::Colour (0xffff0000), 0.5f));

    // A NaN load leaves the bar where it was.
    p.cpuLoad = std::numeric_limits<float>::quiet_NaN();
    // NaN compares unequal even to itself, so the check below would also fail if the NaN had got
    // into the shown load.
    const auto before = meter.getShownLoad();
    snapshot (meter);
    EXPECT_EQ (meter.getShownLoad(), before);
}

TEST (CpuMeter, ThreeQuartersDrawsAHalfRedBarAtThreeQuartersOpacity)
{
    defaultStyle();
    ViewProcessor p ("Meter", 100, 100);
    CPU_Monitor meter (&p);
    // A rise is shown at once, so a single paint is enough to bring a new meter to its full 0.75.
    p.cpuLoad = 0.75f;
    const auto image = snapshot (meter);

    // Left of the bar's end the fill shows; right of it the deep background.
    const auto deep = meter.findColour (StyleSheet::deepBackgroundColourId);
    // The fill is translucent, so the pixel to expect is the bar colour laid over the background,
    // not the bar colour itself. In a meter 50 pixels wide the bar ends near x = 37, which puts x
    // = 2 inside it and x = 47 beyond it.
    const auto expected = deep.overlaidWith (CPU_Monitor::barColourFor (0.75f, 0.75f).withAlpha (0.75f));
    EXPECT_TRUE (coloursClose (image.getPixelAt (2, 1), expected, 3));
    EXPECT_TRUE (coloursClose (image.getPixelAt (47, 1), deep, 3));
}

//==============================================================================
namespace
{
    struct Metronome : public ::testing::Test
    {
        void SetUp() override { defaultStyle(); }

        float tempo() const
        {
            // A missing tempo reads as 0, which lies outside the 20 to 300 the tests expect and so
            // cannot pass for a real one.
            return (float) shared->playHead.getPosition()->getBpm().orFallback (0.0);
        }

        juce::SharedResourcePointer<MySharedData> shared;
        MetronomeWidget widget;
    };
}

TEST_F (Metronome, TwoTapsSetTheTempoFromTheirGap)
{
    // The tempo is 60000 divided by the gap in milliseconds: 500 gives 120, 1999 gives 30.015, and
    // 100 would give 600 but is held at 300.
    const std::pair<double, float> cases[] = { { 500.0, 120.0f }, { 100.0, 300.0f }, { 1999.0, 30.015f } };
    for (auto& [gap, bpm] : cases)
    {
        // The times are handed in, so nothing here waits on a clock. Each round can start again at
        // 10000 because the second tap of the round before has cleared the pending one.
        widget.tapAt (10000.0);
        EXPECT_TRUE (widget.isTapPending());
        EXPECT_EQ (widget.getTapButton().findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffffd700));
        widget.tapAt (10000.0 + gap);
        EXPECT_FALSE (widget.isTapPending());
        EXPECT_NEAR (tempo(), bpm, 0.01f) << gap;
    }

    // Four seconds apart: the first tap times out, the second waits anew.
    shared->playHead.setBpm (100.0f);
    // The tempo was set to 100 first so that a change would show: taken as a pair, the taps at
    // 20000 and 24000 would mean 15 beats per minute, and even the lower limit of 20 differs from
    // 100.
    widget.tapAt (20000.0);
    // 2001 ms after the tap is just past the time-out, while the 1999 ms gap above still counted
    // as a pair. The poll alone ends the wait, without another tap.
    widget.pollAt (22001.0);
    EXPECT_FALSE (widget.isTapPending());
    EXPECT_NE (widget.getTapButton().findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffffd700));
    widget.tapAt (24000.0);
    EXPECT_TRUE (widget.isTapPending());
    EXPECT_FLOAT_EQ (tempo(), 100.0f);
}

TEST_F (Metronome, TypedTemposAreKeptBetween20And300)
{
    // Text without a number ends at the lower limit. "fast" comes after "96.5", so its 20 cannot
    // be left over from the case before.
    const std::pair<const char*, float> cases[] = { { "10", 20.0f }, { "400", 300.0f }, { "96.5", 96.5f }, { "fast", 20.0f } };
    for (auto& [text, bpm] : cases)
    {
        // The synchronous notification makes the label's listeners run before setText returns, so
        // the tempo can be read on the next line.
        widget.getTempoLabel().setText (text, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (tempo(), bpm) << text;
    }

    // The label shows the transport's tempo, whole.
    shared->playHead.setBpm (133.7f);
    // The poll brings the transport's tempo into the label. The fraction is cut off, not rounded:
    // 133.7 shows as 133, not 134.
    widget.pollAt (0.0);
    EXPECT_EQ (widget.getTempoLabel().getText(), "133");
}

TEST (MetronomeBeats, TheSegmentFollowsTheBeatOfTheBar)
{
    juce::AudioPlayHead::PositionInfo position;
    position.setBpm (120.0);
    position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    // In 4/4 a bar is four quarter notes long, so 5.5 lies 1.5 into the second bar and lights
    // segment 1, counted from 0.
    position.setPpqPosition (5.5);
    EXPECT_EQ (MetronomeDisplay::litSegment (position), 1);

    position.setPpqPosition (3.0);
    EXPECT_EQ (MetronomeDisplay::litSegment (position), 3);

    // The position stays at 3.0, so the -1, for no lit segment, comes from the zero tempo alone.
    position.setBpm (0.0);
    EXPECT_EQ (MetronomeDisplay::litSegment (position), -1);
}

//==============================================================================
namespace
{
    struct Favourites : public ::testing::Test
    {
        void SetUp() override
        {
            defaultStyle();
            // Cleared before the processor is made, so that it starts without favourites from an
            // earlier test. The name has to match the processor's, since the settings are looked
            // up by it.
            freshSettingsFor ("Favs");
            p = std::make_unique<ViewProcessor> ("Favs", 400, 300);
        }

        void TearDown() override { p.reset(); }

        // x is measured within the slot and decides what is hit: a small x lands on the name, one
        // close to the right edge on the mark that empties a filled slot.
        void clickSlot (PresetQuickLaunch& strip, int i, int x)
        {
            auto& slot = strip.getSlot (i);
            click (slot, { (float) x, 5.0f });
        }

        std::unique_ptr<ViewProcessor> p;
    };
}

TEST_F (Favourites, TheStripShowsAsManySlotsAsFit)
{
    // The cases fit one slot for each whole 100 pixels, held between 4 and 10: 399 gives 3 and is
    // raised to 4, 950 gives 9, 1200 gives 12 and is cut to 10.
    const std::pair<int, int> cases[] = { { 399, 4 }, { 400, 4 }, { 950, 9 }, { 1200, 10 }, { 100, 4 } };
    for (auto& [width, n] : cases)
    {
        PresetQuickLaunch strip (p.get());
        strip.setSize (width, 35);
        int shown = 0;
        // isVisible reads the slot's own flag, so the strip can be counted without being on
        // screen.
        for (int i = 0; i < PresetQuickLaunch::numSlots; ++i)
            shown += strip.getSlot (i).isVisible() ? 1 : 0;
        EXPECT_EQ (shown, n) << width;
    }

    PresetQuickLaunch strip (p.get());
    strip.setSize (950, 35);
    // A margin of 4 on both sides leaves 942 pixels, or 104.67 a slot. Slot 2 starts at 213.33,
    // cut to 213; cutting the width to 104 before multiplying would put it at 212.
    const auto s = (950.0f - 8.0f) / 9.0f;
    EXPECT_EQ (strip.getSlot (2).getBounds(), juce::Rectangle<int> ((int) (2 * s + 4), 4, (int) s, 27));
}

TEST_F (Favourites, AFreeSlotStoresTheCurrentPresetAndItsMarkEmptiesIt)
{
    p->metaTree.setProperty ("name", "Warm Pad", nullptr);
    {
        // The block destroys this strip before the second one is built, so what the second shows
        // must come from the processor.
        PresetQuickLaunch strip (p.get());
        strip.setSize (400, 35);
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE (strip.getSlot (i).getPresetName().isEmpty());

        // The mark's spot of a free slot stores too; every change reaches the processor at once.
        const auto right = strip.getSlot (0).getWidth() - 5;
        // Four slots in 400 pixels are 98 wide each, so this click lands at x = 93.
        clickSlot (strip, 0, right);
        EXPECT_EQ (strip.getSlot (0).getPresetName(), "Warm Pad");
        EXPECT_EQ (p->getFavorite (0), "Warm Pad");

        p->metaTree.setProperty ("name", "Bright Keys", nullptr);
        clickSlot (strip, 1, 10);
        EXPECT_EQ (p->getFavorite (1), "Bright Keys");

        // The mark of a filled slot empties it without loading.
        clickSlot (strip, 1, right);
        EXPECT_TRUE (strip.getSlot (1).getPresetName().isEmpty());
        EXPECT_TRUE (p->getFavorite (1).isEmpty());
        EXPECT_EQ (p->getCurrentPresetName(), "Bright Keys");
        // The slot is free again, so this click stores "Bright Keys" a second time, for the
        // reopened strip to find.
        clickSlot (strip, 1, 10);
    }

    // Reopened: the slots are back.
    PresetQuickLaunch strip (p.get());
    EXPECT_EQ (strip.getSlot (0).getPresetName(), "Warm Pad");
    EXPECT_EQ (strip.getSlot (1).getPresetName(), "Bright Keys");
    EXPECT_TRUE (strip.getSlot (2).getPresetName().isEmpty());
}

TEST_F (Favourites, AFilledSlotLoadsItsPresetAndShowsTheCurrentOneInTheAccent)
{
    // A real preset file of this processor.
    p->metaTree.setProperty ("name", "Saved One", nullptr);
    p->getControlParameter (0)->setParamValue (7.0f);
    p->saveCurrentPreset();
    ASSERT_TRUE (p->getPresetFile ("Saved One").existsAsFile());

    // The name and the value are moved away from what was saved, so that finding "Saved One" and 7
    // later shows that the file was really loaded.
    p->metaTree.setProperty ("name", "Other", nullptr);
    p->getControlParameter (0)->setParamValue (1.0f);
    for (int i = 0; i < 10; ++i)           // as a master's settings leave them
        p->setFavorite (i, {});
    // Set before the strip is built, which picks up the stored favourites on construction.
    p->setFavorite (3, "Saved One");

    PresetQuickLaunch strip (p.get());
    strip.setSize (400, 35);
    auto& slot = strip.getSlot (3);
    // An image of the whole slot while "Other" is still the current preset, kept as the baseline
    // for the pixel count below.
    const auto textColourBefore = snapshot (slot);

    clickSlot (strip, 3, 10);
    // The load finishes while messages are pumped. The name is checked along with isLoading, which
    // on its own could also be false before the load has begun.
    ASSERT_TRUE (pumpUntil ([&] { return ! p->isLoading() && p->getCurrentPresetName() == "Saved One"; }, 10000));
    EXPECT_FLOAT_EQ (p->getControlParameter (0)->getParamValue(), 7.0f);

    // The name is now drawn in the accent colour.
    const auto accent = slot.findColour (StyleSheet::accentColourId);
    const auto image = snapshot (slot);
    // The wide tolerance lets in the softened edges of the letters. Counting the earlier image in
    // the same way discounts pixels that were close to the accent anyway, and the columns at the
    // right are left out to keep the mark out of the count.
    int accentPixels = 0, accentPixelsBefore = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 10; x < slot.getWidth() - 30; ++x)
        {
            accentPixels += coloursClose (image.getPixelAt (x, y), accent, 40) ? 1 : 0;
            accentPixelsBefore += coloursClose (textColourBefore.getPixelAt (x, y), accent, 40) ? 1 : 0;
        }
    EXPECT_GT (accentPixels, accentPixelsBefore + 5);
}

//==============================================================================
TEST (Notifications, TheOverlayShowsTheProcessorsNoticeAndOtherwiseHides)
{
    defaultStyle();
    ViewProcessor p ("Notes", 400, 300);
    juce::Component parent;
    parent.setSize (400, 300);
    NotificationScreen screen (&p);
    // Added without being made visible, so that any showing is the work of timerCallback.
    parent.addChildComponent (screen);
    // Both start as true, so the check only passes if the screen has set them to false.
    bool takesClicks = true, childrenTakeClicks = true;
    screen.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks || childrenTakeClicks);   // never takes a click

    // The ticks are called by hand, which makes the number of animation steps exact.
    screen.timerCallback();
    EXPECT_FALSE (screen.isVisible());
    EXPECT_TRUE (screen.getShownText().isEmpty());

    p.notificationText = "Rendering";
    screen.timerCallback();
    EXPECT_TRUE (screen.isVisible());
    EXPECT_EQ (screen.getShownText(), ".. Rendering ..");
    // The dots move on with each tick that has a text: two at the first, one at the fourth.
    screen.timerCallback();
    screen.timerCallback();
    screen.timerCallback();
    EXPECT_EQ (screen.getShownText(), ". Rendering .");

    // The box sits in the middle with the text; a progress bar fills from the left.
    screen.setBounds (parent.getLocalBounds());
    // Painting reads the level directly, with no tick in between. At 50 the fill ends between x =
    // 120 and x = 270, so the two samples on the bar must differ.
    p.notificationLevel = 50.0f;
    const auto image = snapshot (screen);
    const auto panel = screen.findColour (StyleSheet::panelColourId);
    EXPECT_TRUE (coloursClose (image.getPixelAt (200, 110), panel, 8));
    const auto barLeft = image.getPixelAt (120, 172), barRight = image.getPixelAt (270, 172);
    EXPECT_FALSE (coloursClose (barLeft, barRight, 8));

    // Clearing the text is enough to hide the overlay, even with the level still at 50.
    p.notificationText = {};
    screen.timerCallback();
    EXPECT_FALSE (screen.isVisible());
}

//==============================================================================
namespace
{
    struct ColourChooser : public ::testing::Test
    {
        // The default style is shared with the other tests, so the seed found here is kept and the
        // palette rebuilt from it in TearDown.
        void SetUp() override { original = defaultStyle().findColour (StyleSheet::seedColourId); }
        void TearDown() override { defaultStyle().buildColors (original); }
        juce::Colour original;
    };
}

TEST_F (ColourChooser, TheButtonTellsDarkFromLightAndTheSaturationIsCapped)
{
    auto& style = defaultStyle();
    style.buildColors (juce::Colour::fromHSV (0.6f, 0.3f, 0.1f, 1.0f));
    {
        const auto seed = juce::Colour::fromHSV (0.6f, 0.8f, 0.3f, 1.0f);
        ColorShifter chooser (seed);
        EXPECT_EQ (chooser.getLightDarkButton().getButtonText(), "Dark");
        EXPECT_FALSE (chooser.getLightDarkButton().getToggleState());
        // The seed's 0.8 is above the cap and comes out as 0.66. Hue and brightness are compared
        // with the seed's own values because a Colour stores 8-bit channels and may not return
        // exactly the 0.6 and 0.3 it was made from.
        EXPECT_FLOAT_EQ ((float) chooser.getSaturationSlider().getValue(), 0.66f);
        EXPECT_FLOAT_EQ ((float) chooser.getHueSlider().getValue(), seed.getHue());
        EXPECT_FLOAT_EQ ((float) chooser.getBrightnessSlider().getValue(), seed.getBrightness());
    }

    style.buildColors (juce::Colour::fromHSV (0.6f, 0.3f, 0.9f, 1.0f));
    ColorShifter chooser (juce::Colour::fromHSV (0.6f, 0.3f, 0.9f, 1.0f));
    EXPECT_EQ (chooser.getLightDarkButton().getButtonText(), "Light");
    EXPECT_TRUE (chooser.getLightDarkButton().getToggleState());
}

TEST_F (ColourChooser, EveryMoveReseedsTheWholeInterface)
{
    auto& style = defaultStyle();
    style.buildColors (juce::Colour::fromHSV (0.6f, 0.3f, 0.2f, 1.0f));

    juce::Component window;
    window.setSize (400, 300);
    juce::Label inside;
    window.addAndMakeVisible (inside);
    // Made with new and not held by the window: the chooser deletes itself at the end of this
    // test, which an object on the stack could not survive.
    auto* chooser = new ColorShifter (juce::Colour::fromHSV (0.6f, 0.3f, 0.2f, 1.0f));
    window.addAndMakeVisible (chooser);
    chooser->setBounds (125, 0, 150, 150);

    chooser->getBrightnessSlider().setValue (0.7, juce::sendNotificationSync);
    const auto expected = juce::Colour::fromHSV ((float) chooser->getHueSlider().getValue(),
                                                 (float) chooser->getSaturationSlider().getValue(), 0.7f, 1.0f);
    EXPECT_EQ (chooser->getLastSeed(), expected);
    // A second sheet built from the same seed supplies the colour to expect, so the test does not
    // depend on how buildColors treats the seed.
    StyleSheet reference;
    reference.buildColors (expected);
    EXPECT_EQ (style.findColour (StyleSheet::seedColourId), reference.findColour (StyleSheet::seedColourId));
    EXPECT_GT (style.findColour (StyleSheet::backgroundColourId).getBrightness(), 0.5f);   // the light palette

    // The sliders sit in thirds; the contrast slider never shows.
    EXPECT_EQ (chooser->getHueSlider().getBounds(), juce::Rectangle<int> (10, 27, 130, 15));
    EXPECT_EQ (chooser->getSaturationSlider().getBounds(), juce::Rectangle<int> (10, 75, 130, 15));
    EXPECT_EQ (chooser->getBrightnessSlider().getBounds(), juce::Rectangle<int> (10, 122, 130, 15));

    // Without the keyboard focus it stays (a window the window system never focused could not
    // keep it); a press on itself keeps it too, a press elsewhere takes it away.
    juce::Component::SafePointer<ColorShifter> alive (chooser);
    // Time for a delayed check of the focus to run, should there be one.
    pumpMessages (300);
    // The event names the hue slider, a part of the chooser, as the component pressed; this is how
    // a mouse listener hears of presses on other components.
    chooser->mouseDown (mouseEvent (chooser->getHueSlider(), { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    pumpMessages (20);
    ASSERT_NE (alive.getComponent(), nullptr);
    EXPECT_TRUE (chooser->isVisible());

    // The label is a sibling, not a part of the chooser, so this press counts as elsewhere. The
    // deletion may come later, hence the pumping; from here on only the SafePointer may be asked
    // about the chooser.
    chooser->mouseDown (mouseEvent (inside, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    EXPECT_TRUE (pumpUntil ([&] { return alive == nullptr; }));
    // A deleted component takes itself out of its parent, which leaves just the label.
    EXPECT_EQ (window.getNumChildComponents(), 1);
}

} // namespace editorWidgetsTest
