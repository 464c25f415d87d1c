// The editor's frame without a screen: where the toolbar puts everything, how the strips move
// the view, how the window scales the layout and what it keeps in the per-plugin settings.

#include "EditorTestSupport.h"

namespace editorLayoutTest
{
using namespace lumenara::test;

namespace
{
    // Checks where the editor's frame places things by building a ViewProcessor with a view of a
    // given size and wrapping that view in an AP_Layout, either directly or through openEditor().
    // Buttons, sizes and parameters are then changed, and bounds, pixels or settings compared.
    // Before each test the fixture restores the default style and renews the settings stored under
    // "Framed", the name the processors here carry. That matters because an editor writes its
    // width there when it closes and reads it when it opens, so a leftover value would change the
    // expected geometry.
    struct EditorLayoutTest : public ::testing::Test
    {
        void SetUp() override
        {
            defaultStyle();
            freshSettingsFor ("Framed");
        }

        // Held for the whole test, so the settings and the debug flag live on in the same shared
        // object after an editor is closed.
        juce::SharedResourcePointer<MySharedData> shared;
    };

    juce::Rectangle<int> boundsOf (juce::Component& c) { return c.getBounds(); }
}

TEST_F (EditorLayoutTest, TheViewSitsUnderTheToolbarAndTheStripsPushItDown)
{
    ViewProcessor p ("Framed", 400, 300);
    AP_Layout layout (p.createNativeUI(), &p);

    // The frame adds 4 pixels left, right and below, and 25 above for the toolbar: 400 + 8 = 408
    // and 25 + 300 + 4 = 329.
    EXPECT_EQ (layout.getBounds(), juce::Rectangle<int> (0, 0, 408, 329));
    EXPECT_EQ (layout.getNativeView()->getBounds(), juce::Rectangle<int> (4, 25, 400, 300));
    EXPECT_FALSE (layout.getFavouritesStrip().isVisible());
    EXPECT_FALSE (layout.getModToolbar().isVisible());

    // The star opens the favourites strip: the view moves to 25 + 35 + 2.
    layout.getFavouritesToggle().triggerClick();
    pumpUntil ([&] { return layout.getFavouritesStrip().isVisible(); });
    EXPECT_EQ (boundsOf (layout.getFavouritesStrip()), juce::Rectangle<int> (4, 25, 400, 35));
    EXPECT_EQ (layout.getNativeView()->getY(), 62);
    // 62 for the view's new top, 300 for the view and 4 below it make 366.
    EXPECT_EQ (layout.getHeight(), 366);

    // The modulator strip wins over the favourites strip, whether or not that is open.
    layout.getAutomationToggle().triggerClick();
    pumpUntil ([&] { return layout.getModToolbar().isVisible(); });
    // This strip starts 4 below the toolbar, at 29, ends at 74 and leaves 4 more, so the view
    // starts at 78. The layout's height becomes 78 + 300 + 4 = 382.
    EXPECT_EQ (boundsOf (layout.getModToolbar()), juce::Rectangle<int> (4, 29, 400, 45));
    EXPECT_EQ (layout.getNativeView()->getY(), 78);

    layout.getFavouritesToggle().triggerClick();
    pumpUntil ([&] { return ! layout.getFavouritesStrip().isVisible(); });
    // The favourites strip has no effect on the view's position while the modulator strip is open,
    // so closing it moves nothing.
    EXPECT_EQ (layout.getNativeView()->getY(), 78);
    EXPECT_EQ (layout.getBounds(), juce::Rectangle<int> (0, 0, 408, 382));
}

TEST_F (EditorLayoutTest, RefreshAsksTheProcessorForTheServicesCopy)
{
    ViewProcessor p ("Framed", 400, 300);
    AP_Layout layout (p.createNativeUI(), &p);

    layout.getRefreshButton().triggerClick();
    // The click is delivered by the message loop, and exactly one request must reach the
    // processor.
    EXPECT_TRUE (pumpUntil ([&] { return p.refreshes == 1; }));
}

TEST_F (EditorLayoutTest, ToolbarItemsKeepTheirPlacesWhereTheyFitAndMakeRoomWhereTheyWouldOverlap)
{
    const auto toolbarItems = [] (AP_Layout& layout)
    {
        return std::vector<juce::Component*> { &layout.getEnabledSwitch(), &layout.getLiveSwitch(), &layout.getAutomationToggle(),
                                               &layout.getPreviousButton(), &layout.getPresetSelector(), &layout.getNextButton(),
                                               &layout.getBrowseButton(), &layout.getSaveButton(), &layout.getRefreshButton(),
                                               &layout.getFavouritesToggle(), &layout.getMenuButton(), &layout.getCpuMeter() };
    };

    {
        // Wide enough: every item where the toolbar's plan puts it.
        ViewProcessor p ("Framed", 700, 300);
        AP_Layout layout (p.createNativeUI(), &p);
        const auto w = layout.getWidth();
        ASSERT_EQ (w, 708);

        // The items hang from three anchors: the left edge, the middle and the right edge. With w
        // = 708 the selector spans 304 to 404 with its arrows touching it, Browse starts 4 after
        // the next arrow at 429, and the meter ends at 683, where the menu button begins.
        const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
            { &layout.getEnabledSwitch(),     { 4, 2, 21, 21 } },
            { &layout.getLiveSwitch(),        { 25, 2, 21, 21 } },
            { &layout.getAutomationToggle(),  { 62, 2, 21, 21 } },
            { &layout.getPreviousButton(),    { w / 2 - 71, 2, 21, 21 } },
            { &layout.getPresetSelector(),    { w / 2 - 50, 2, 100, 21 } },
            { &layout.getNextButton(),        { w / 2 + 50, 2, 21, 21 } },
            { &layout.getBrowseButton(),      { w / 2 + 75, 2, 21, 21 } },
            { &layout.getSaveButton(),        { w / 2 + 96, 2, 21, 21 } },
            { &layout.getRefreshButton(),     { w / 2 + 117, 2, 21, 21 } },
            { &layout.getFavouritesToggle(),  { w / 2 + 146, 2, 21, 21 } },
            { &layout.getMenuButton(),        { w - 25, 2, 21, 21 } },
            { &layout.getCpuMeter(),          { w - 75, 5, 50, 15 } },
        };

        for (auto& [component, bounds] : expected)
            EXPECT_EQ (component->getBounds(), bounds) << component->getName();
    }

    // The smallest natural size: a 300-pixel view in a 308-pixel layout. The preset controls
    // move and narrow, the meter makes way, and no two items overlap or leave the toolbar.
    ViewProcessor p ("Framed", 120, 80);
    AP_Layout layout (p.createNativeUI(), &p);
    // The view asks for 120 x 80 but is given at least 300 x 200, which the frame turns into 308 x
    // 229.
    EXPECT_EQ (layout.getNaturalSize(), juce::Point<float> (300.0f, 200.0f));
    EXPECT_EQ (layout.getBounds(), juce::Rectangle<int> (0, 0, 308, 229));

    // At this width the plan above cannot hold: with w / 2 = 154, Refresh would span 271 to 292
    // and run into the menu button at 283, and the favourites toggle would end at 321, outside the
    // layout.
    const auto items = toolbarItems (layout);
    for (size_t i = 0; i < items.size(); ++i)
    {
        // Hidden items may keep stale bounds, so only visible ones are compared.
        if (! items[i]->isVisible())
            continue;

        EXPECT_TRUE (layout.getLocalBounds().contains (items[i]->getBounds())) << items[i]->getName();
        for (size_t j = i + 1; j < items.size(); ++j)
            if (items[j]->isVisible())
                EXPECT_FALSE (items[i]->getBounds().intersects (items[j]->getBounds())) << items[i]->getName() << " / " << items[j]->getName();
    }

    EXPECT_GE (layout.getPresetSelector().getWidth(), 40);
    EXPECT_FALSE (layout.getCpuMeter().isVisible());

    // Extra components follow the automation toggle, each with its own width.
    juce::TextButton first ("first"), second ("second");
    first.setSize (40, 10);
    second.setSize (30, 10);
    layout.addToolbarComponent (&first);
    layout.addToolbarComponent (&second);
    // The first component starts 8 pixels after the toggle's planned right edge, 62 + 21 + 8 = 91,
    // and the second follows directly at 91 + 40 = 131. Their widths are kept, but the height of
    // 10 becomes the toolbar's 21.
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (91, 2, 40, 21));
    EXPECT_EQ (second.getBounds(), juce::Rectangle<int> (131, 2, 30, 21));
    EXPECT_FALSE (first.isVisible());   // their visibility stays their owner's

    // Without the toolbar the preset controls go; the switches and the menu stay.
    layout.setToolbarVisible (false);
    layout.resized();
    for (auto* c : { (juce::Component*) &layout.getPresetSelector(), (juce::Component*) &layout.getNextButton(),
                     (juce::Component*) &layout.getPreviousButton(), (juce::Component*) &layout.getBrowseButton(),
                     (juce::Component*) &layout.getSaveButton(), (juce::Component*) &layout.getRefreshButton(),
                     (juce::Component*) &layout.getFavouritesToggle() })
        EXPECT_FALSE (c->isVisible()) << c->getName();
    EXPECT_TRUE (layout.getMenuButton().isVisible());
    EXPECT_TRUE (layout.getEnabledSwitch().isVisible());

    // Both buttons are locals that the layout does not own, so they are taken out again before
    // they are destroyed.
    layout.removeChildComponent (&first);
    layout.removeChildComponent (&second);
}

TEST_F (EditorLayoutTest, SwitchingTheProcessorOffDisablesItsViewAndDimsIt)
{
    ViewProcessor p ("Framed", 400, 300);
    AP_Layout layout (p.createNativeUI(), &p);
    const auto litImage = snapshot (layout);
    // Taken before the switch is clicked, as the reference that the dimmed picture is compared
    // with.
    const auto lit = litImage.getPixelAt (200, 200);

    click (layout.getEnabledSwitch(), { 10.0f, 10.0f });
    EXPECT_EQ (p.enabledParam.getParamValue(), 0.0f);
    EXPECT_FALSE (layout.getNativeView()->isEnabled());

    // The view is disabled by the click itself, but the display state is refreshed by the timer,
    // which is called by hand because no message loop runs here.
    layout.timerCallback();
    EXPECT_EQ (layout.getDisplayState(), 1);
    const auto dimmedImage = snapshot (layout);
    EXPECT_LT (dimmedImage.getPixelAt (200, 200).getBrightness(), lit.getBrightness());
    // The toolbar row itself is not dimmed.
    EXPECT_EQ (dimmedImage.getPixelAt (200, 1), litImage.getPixelAt (200, 1));

    click (layout.getEnabledSwitch(), { 10.0f, 10.0f });
    EXPECT_TRUE (layout.getNativeView()->isEnabled());
    layout.timerCallback();
    EXPECT_EQ (layout.getDisplayState(), 0);
}

TEST_F (EditorLayoutTest, TheDisplayStateFollowsLiveOffAndRecordingWithoutFlapping)
{
    ViewProcessor p ("Framed", 400, 300);
    AP_Layout layout (p.createNativeUI(), &p);

    // Live wins whether or not the processor is enabled (2), then off wins over recording (1),
    // recording shows only while enabled (3), and everything else is 0. The cases run on one
    // layout, so they also test the change from each state to the next.
    struct Case { float live, enabled; bool recording; int state; };
    const Case cases[] = { { 0, 1, false, 0 }, { 1, 1, false, 2 }, { 1, 0, false, 2 }, { 0, 0, false, 1 },
                           { 0, 0, true, 1 }, { 0, 1, true, 3 }, { 0, 1, false, 0 } };

    for (auto& c : cases)
    {
        p.liveParam.setParamValue (c.live);
        p.enabledParam.setParamValue (c.enabled);
        p.recordMods = c.recording;

        // A live processor that is off between presses keeps one state: no repaint every tick.
        for (int tick = 0; tick < 3; ++tick)
        {
            layout.timerCallback();
            EXPECT_EQ (layout.getDisplayState(), c.state) << c.live << " " << c.enabled << " " << c.recording;
        }
    }
    p.recordMods = false;
}

TEST_F (EditorLayoutTest, TheLiveGlowOutlinesBothSwitchesInTheLiveColour)
{
    ViewProcessor p ("Framed", 400, 300);
    AP_Layout layout (p.createNativeUI(), &p);
    const auto before = snapshot (layout);

    p.liveParam.setParamValue (1.0f);
    // No timer callback comes before this picture, so the glow has to appear from the parameter
    // change alone.
    const auto after = snapshot (layout);
    const auto liveColour = p.liveParam.getParam()->getColor();

    // The band under the switches (y 24 to 33) turns toward the live colour, and the outline
    // passes left of the Enabled switch (x 2) and right of the Live switch (x 48).
    const auto band = after.getPixelAt (200, 28), plain = before.getPixelAt (200, 28);
    // Compares the distance of each hue from the live colour's; the margin of 0.01 lets a band
    // pass whose hue was already as close.
    EXPECT_LT (std::abs (band.getHue() - liveColour.getHue()), std::abs (plain.getHue() - liveColour.getHue()) + 0.01f);
    EXPECT_GT (band.getBrightness(), plain.getBrightness());
    // The Live switch ends at 25 + 21 = 46, so x 47 is just outside it and can change only through
    // the outline.
    EXPECT_NE (after.getPixelAt (47, 12), before.getPixelAt (47, 12));
}

TEST_F (EditorLayoutTest, TheDebugDisplayAddsTheDebugButton)
{
    ViewProcessor p ("Framed", 400, 300);
    AP_Layout layout (p.createNativeUI(), &p);
    // The button is not a child of the layout until the debug display is first switched on.
    EXPECT_EQ (layout.getDebugButton().getParentComponent(), nullptr);

    layout.toggleDebugUI();
    EXPECT_TRUE (shared->showDebug);
    EXPECT_EQ (layout.getDebugButton().getParentComponent(), &layout);
    // Placed against the right edge, 408 - 35 - 5 = 368, and below the toolbar.
    EXPECT_EQ (layout.getDebugButton().getBounds(), juce::Rectangle<int> (368, 30, 35, 21));

    // The flag is in the shared data and not in this layout, so a second toggle puts it back for
    // whatever uses that data next.
    layout.toggleDebugUI();
    EXPECT_FALSE (shared->showDebug);
}

//==============================================================================
TEST_F (EditorLayoutTest, AnEditorWithNoSavedWidthSnapsToTheFullLayout)
{
    ViewProcessor p ("Framed", 400, 300);
    std::unique_ptr<AP_Editor> editor (p.openEditor());

    EXPECT_EQ (editor->getBounds().getWidth(), 408);
    EXPECT_EQ (editor->getHeight(), 329);
    EXPECT_FALSE (editor->getLayout().isCompactMode());
    EXPECT_TRUE (editor->getLayout().getTransform().isIdentity());

    auto* c = editor->getConstrainer();
    // A plain view cannot shrink below its natural layout. The upper limit is 2.5 times that size:
    // 408 * 2.5 = 1020, and 329 * 2.5 = 822.5, cut to 822.
    EXPECT_EQ (c->getMinimumWidth(), 408);
    EXPECT_EQ (c->getMinimumHeight(), 329);
    EXPECT_EQ (c->getMaximumWidth(), 1020);
    EXPECT_EQ (c->getMaximumHeight(), 822);
    EXPECT_NEAR (c->getFixedAspectRatio(), 408.0 / 329.0, 1.0e-9);
}

TEST_F (EditorLayoutTest, AMiniviewOpensCompactAndFillsTheWindowUnderTheToolbar)
{
    ViewProcessor p ("Framed", 400, 300, true);
    std::unique_ptr<AP_Editor> editor (p.openEditor());
    auto& layout = editor->getLayout();

    // It opens at the layout's size, unscaled: the view has at least its natural size.
    EXPECT_TRUE (layout.isCompactMode());
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 408, 329));
    // In compact mode the side and bottom margins go: the view takes the full 408 and all the
    // height under the toolbar, 329 - 25 = 304.
    EXPECT_EQ (editor->getNativeUI()->getBounds(), juce::Rectangle<int> (0, 25, 408, 304));
    EXPECT_EQ (layout.getMenuButton().getBounds(), juce::Rectangle<int> (383, 2, 21, 21));
    // A miniview may shrink to a quarter of the layout: 408 / 4 = 102, and 329 / 4 = 82.25, cut to
    // 82.
    EXPECT_EQ (editor->getConstrainer()->getMinimumWidth(), 102);
    EXPECT_EQ (editor->getConstrainer()->getMinimumHeight(), 82);

    // At the smallest size, and with the modulator strip open, every toolbar item that stays
    // keeps to the window and to a place of its own, above the view.
    for (const auto automation : { false, true })
    {
        layout.getAutomationToggle().setToggleState (automation, juce::dontSendNotification);
        editor->setSize (102, 82);
        ASSERT_TRUE (layout.isCompactMode());

        std::vector<juce::Component*> shown;
        for (auto* c : layout.getChildren())
            if (c->isVisible() && c != &layout.getNotificationScreen())
                shown.push_back (c);

        for (size_t i = 0; i < shown.size(); ++i)
        {
            EXPECT_TRUE (editor->getLocalBounds().contains (shown[i]->getBounds())) << shown[i]->getName();
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE (shown[i]->getBounds().intersects (shown[j]->getBounds())) << shown[i]->getName() << " / " << shown[j]->getName();
        }

        EXPECT_TRUE (layout.getEnabledSwitch().isVisible());
        EXPECT_TRUE (layout.getMenuButton().isVisible());
        EXPECT_FALSE (layout.getPresetSelector().isVisible());
        EXPECT_EQ (editor->getNativeUI()->getBottom(), 82);
    }
    layout.getAutomationToggle().setToggleState (false, juce::dontSendNotification);

    // Wide enough again: the layout comes back around the view, scaled.
    editor->setSize (824, 700);
    EXPECT_FALSE (editor->getLayout().isCompactMode());
    // These bounds are in the layout's own coordinates and stay at the natural size; the transform
    // does the enlarging. Its factor is (824 - 12) / 400 = 2.03, taken from the width, not from
    // the 700 of height.
    EXPECT_EQ (editor->getNativeUI()->getBounds(), juce::Rectangle<int> (4, 25, 400, 300));
    EXPECT_FLOAT_EQ (editor->getLayout().getTransform().mat00, 2.03f);
}

TEST_F (EditorLayoutTest, ASavedWidthScalesTheLayoutAndTheHeightFollows)
{
    // Written before the editor opens, since opening is when the saved width is read.
    freshSettingsFor ("Framed").setProperty ("width", 1000, nullptr);
    ViewProcessor p ("Framed", 400, 300);
    std::unique_ptr<AP_Editor> editor (p.openEditor());

    // 988 / 400 = 2.47, used for both axes. The height follows from it: 329 * 2.47 + 4 = 816.63,
    // cut to 816.
    const auto s = (1000.0f - 12.0f) / 400.0f;
    EXPECT_EQ (editor->getWidth(), 1000);
    EXPECT_EQ (editor->getHeight(), (int) (329.0f * s + 4.0f));
    EXPECT_FLOAT_EQ (editor->getLayout().getTransform().mat00, s);
    EXPECT_FLOAT_EQ (editor->getLayout().getTransform().mat11, s);

    // Narrower than the natural width: a plain view snaps back to the layout's own size.
    editor->setSize (300, 200);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 408, 329));
    EXPECT_TRUE (editor->getLayout().getTransform().isIdentity());
}

TEST_F (EditorLayoutTest, ClosingWritesTheWindowSettingsAndReopeningRestoresThem)
{
    auto& style = defaultStyle();
    const auto seed = juce::Colour (0xff336699);

    {
        ViewProcessor p ("Framed", 400, 300);     // not the master: it writes all the same
        std::unique_ptr<AP_Editor> editor (p.openEditor());
        // The height of 100 is ignored. From the width, the scale is 838 / 400 = 2.095 and the
        // height 329 * 2.095 + 4 = 693.255, stored as 693.
        editor->setSize (850, 100);
        // The style changes while the editor is open; the values are written when the editor is
        // destroyed at the end of this block.
        style.buildColors (seed);
        style.contrast = 0.1f;
        style.saturation = 0.2f;
    }

    auto settings = shared->getSettingsFor ("Framed");
    // Compared with the seed the style reports after buildColors(), not with the colour passed in.
    EXPECT_EQ (settings["UISeedColor"].toString(), style.findColour (StyleSheet::seedColourId).toString());
    EXPECT_FLOAT_EQ ((float) settings["contrast"], 0.1f);
    EXPECT_FLOAT_EQ ((float) settings["sat"], 0.2f);
    EXPECT_EQ ((int) settings["width"], 850);
    EXPECT_EQ ((int) settings["height"], (int) (329.0f * (838.0f / 400.0f) + 4.0f));
    style.contrast = style.saturation = 0.0f;

    // Another palette meanwhile: the master's editor brings the saved seed back, every editor
    // its width.
    const auto savedSeed = style.findColour (StyleSheet::seedColourId);
    // Without a different palette in between, the check for the restored seed would pass even if
    // nothing had been restored.
    style.buildColors (juce::Colours::darkred);
    ViewProcessor master ("Framed", 400, 300);
    // Has to be set before openEditor(), because the seed is brought back while the editor opens,
    // and only for the master.
    master.setAsMasterProcessor (true);
    std::unique_ptr<AP_Editor> editor (master.openEditor());
    EXPECT_EQ (style.findColour (StyleSheet::seedColourId), savedSeed);
    EXPECT_EQ (editor->getWidth(), 850);
    EXPECT_EQ (editor->getRendererButton().getParentComponent(), editor.get());
    EXPECT_FALSE (editor->getRendererButton().isVisible());

    editor.reset();
    // The processor is destroyed at the end of the test, so loading gets up to five seconds to
    // finish first.
    pumpUntil ([&] { return ! master.isLoading(); }, 5000);
}

TEST_F (EditorLayoutTest, LiveHoldsTheProcessorOnOnlyWhileTheMouseIsDown)
{
    ViewProcessor p ("Framed", 400, 300);
    std::unique_ptr<AP_Editor> editor (p.openEditor());
    auto& view = *editor->getNativeUI();
    // The events carry the view as their component but are handed to the editor, as when it hears
    // the mouse of a child.
    const auto press = [&] { editor->mouseDown (mouseEvent (view, { 5.0f, 5.0f }, { 5.0f, 5.0f })); };
    const auto release = [&] { editor->mouseUp (mouseEvent (view, { 5.0f, 5.0f }, { 5.0f, 5.0f })); };

    // Off and not live: clicks never change "Enabled".
    p.enabledParam.setParamValue (0.0f);
    press();
    EXPECT_EQ (p.enabledParam.getParamValue(), 0.0f);
    release();
    EXPECT_EQ (p.enabledParam.getParamValue(), 0.0f);

    p.liveParam.setParamValue (1.0f);
    press();
    // A second press must not open a second gesture: the single release below has to switch the
    // processor off and leave no gesture open.
    press();   // the window hears a child's press as well as its own
    EXPECT_EQ (p.enabledParam.getParamValue(), 1.0f);
    release();
    EXPECT_EQ (p.enabledParam.getParamValue(), 0.0f);
    EXPECT_FALSE (p.enabledParam.isGesturing());
}

TEST (EditorGlow, StrengthRisesFrom500AndSettlesAt800)
{
    // Between the two limits the values fit (width - 500) / 600, so 799 gives 299 / 600 =
    // 0.498333. From 800 the strength is a constant 0.2, which makes it drop there instead of
    // continuing to rise.
    const std::pair<int, float> cases[] = { { 499, 0.0f }, { 500, 0.0f }, { 799, 0.498333f }, { 800, 0.2f }, { 2000, 0.2f } };
    for (auto& [width, strength] : cases)
        EXPECT_NEAR (AP_Editor::glowStrengthFor (width), strength, 1.0e-5f) << width;
}

TEST_F (EditorLayoutTest, ClosingTheEditorWhileAPresetLoadsIsSafe)
{
    ViewProcessor p ("Framed", 400, 300);
    p.metaTree.setProperty ("name", "Slow", nullptr);
    p.saveCurrentPreset();
    // The tree is renamed after saving, so the current name differs from the preset loaded below
    // and the final check can tell that the load took effect.
    p.metaTree.setProperty ("name", "Other", nullptr);
    // Stretches the load to at least 300 ms, so that it is still running when the editor is
    // destroyed.
    p.sceneLoadDelayMs = 300;

    std::unique_ptr<AP_Editor> editor (p.openEditor());
    auto& layout = editor->getLayout();
    layout.getFavouritesToggle().triggerClick();
    p.setFavorite (0, "Slow");
    p.loadPreset ("Slow", false);
    ASSERT_TRUE (p.isLoading());

    // The overlay comes up, drawing nothing, while the load runs.
    layout.getNotificationScreen().timerCallback();
    EXPECT_TRUE (layout.getNotificationScreen().isVisible());
    EXPECT_TRUE (layout.getNotificationScreen().getShownText().isEmpty());

    // The processor outlives its editor and has to finish the load alone. The extra 100 ms
    // afterwards let late messages arrive while a stale reference to the editor would still show.
    editor.reset();
    EXPECT_TRUE (pumpUntil ([&] { return ! p.isLoading(); }, 10000));
    pumpMessages (100);
    EXPECT_EQ (p.getCurrentPresetName(), "Slow");
}

TEST (EditorWash, TheDitherEffectTintsAnImageFaintly)
{
    defaultStyle();
    juce::Image image (juce::Image::ARGB, 40, 100, true);
    // Starts fully transparent, with a brightness of 0, so the checks above 0.85 also prove that
    // the effect drew the source image.
    juce::Image out (juce::Image::ARGB, 40, 100, true);
    image.clear (image.getBounds(), juce::Colours::white);

    AP_Editor::DitherEffect wash;
    {
        // The inner block ends the Graphics object, and with it the drawing, before the pixels are
        // read.
        juce::Graphics g (out);
        wash.applyEffect (image, g, 1.0f, 1.0f);
    }

    // Nearly white everywhere, darker toward the bottom where the wash darkens.
    const auto top = out.getPixelAt (20, 1), bottom = out.getPixelAt (20, 98);
    EXPECT_GT (top.getBrightness(), 0.85f);
    EXPECT_GT (bottom.getBrightness(), 0.85f);
    EXPECT_LT (bottom.getBrightness(), top.getBrightness());
}

} // namespace editorLayoutTest
