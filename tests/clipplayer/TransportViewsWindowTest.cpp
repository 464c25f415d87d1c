// The clip player's own views in a window, on a real player with a real clip and the host's
// play head: the transport strip, the waveform viewer and the hot-cue strip, driven by mouse
// and key events through the window's peer and checked by their pictures and the audio.

#include "ClipViewTestSupport.h"
#include "clipplayer/views/CueControl.h"
#include "clipplayer/views/SamplePlayerUI.h"

namespace transportViewsWindowTest
{
using namespace lumenara::test;

TEST (TransportStrip, LaysOutItsButtonsAndHidesTheWaveformWhenNarrow)
{
    PlayerRig rig;
    SamplePlayerUI strip (&rig.player);
    EXPECT_EQ (strip.getBounds().getWidth(), 300);
    EXPECT_EQ (strip.getBounds().getHeight(), 180);

    struct Case { int w, h; juce::Rectangle<int> waveform, toggle, launch, play, stop, record, stack; bool waveShown; };
    const Case cases[] {
        { 300, 180, { 0, 0, 300, 100 }, { 225, 134, 75, 36 }, { 0, 120, 60, 60 }, { 60, 134, 20, 20 }, { 80, 134, 20, 20 },
          { 60, 154, 20, 20 }, { 80, 154, 20, 20 }, true },
        // Narrower than 100: no waveform, the toggle stays where it was, the buttons follow the height.
        { 90, 90, { 0, 0, 300, 100 }, { 225, 134, 75, 36 }, { 0, 60, 30, 30 }, { 30, 62, 20, 20 }, { 50, 62, 20, 20 },
          { 30, 82, 20, 20 }, { 50, 82, 20, 20 }, false },
    };

    for (const auto& c : cases)
    {
        strip.setSize (c.w, c.h);
        EXPECT_EQ (strip.getWaveform().isVisible(), c.waveShown) << c.w;
        EXPECT_EQ (strip.getWaveform().getBounds(), c.waveform) << c.w;
        EXPECT_EQ (strip.getModeToggle().getBounds(), c.toggle) << c.w;
        EXPECT_EQ (strip.getLaunchButton().getBounds(), c.launch) << c.w;
        EXPECT_EQ (strip.getPlayButton().getBounds(), c.play) << c.w;
        EXPECT_EQ (strip.getStopButton().getBounds(), c.stop) << c.w;
        EXPECT_EQ (strip.getRecordButton().getBounds(), c.record) << c.w;
        EXPECT_EQ (strip.getStackButton().getBounds(), c.stack) << c.w;
        for (auto* b : { (juce::Component*) &strip.getLaunchButton(), (juce::Component*) &strip.getPlayButton(),
                         (juce::Component*) &strip.getStopButton(), (juce::Component*) &strip.getRecordButton(),
                         (juce::Component*) &strip.getStackButton() })
            EXPECT_TRUE (b->isVisible()) << c.w;
    }
}

TEST (TransportStrip, LaunchPlaysTheClipWhoseLineThenMovesAndStopAndModeAct)
{
    PlayerRig rig;
    ASSERT_TRUE (loadSineFile (rig, "strip.wav", 96000));
    SamplePlayerUI strip (&rig.player);
    ViewWindow window (strip, { 0, 0, 300, 180 });
    PeerInput mouse (strip);
    auto& player = rig.player;
    ASSERT_EQ (player.getPlayMode(), SamplePlayer::Drum);

    // The launch button is a momentary parameter: the press reaches the next block.
    mouse.press ({ 30.0f, 150.0f });
    EXPECT_EQ (player.getControlParameter (SamplePlayer::launchParam)->getValue(), 1.0f);
    auto out = rig.run (4096);
    mouse.release ({ 30.0f, 150.0f });
    EXPECT_GT (*std::max_element (out.begin(), out.end()), 0.1f) << "the launch played nothing";
    ASSERT_TRUE (player.isPlaying());

    // The waveform draws a white play line where the player stands, and it moves on.
    auto& wave = strip.getWaveform();
    const auto x1 = wave.getPlayPos_X();
    ASSERT_GT (x1, 0.0f);
    const auto shot = paintAlone (wave);
    const auto line = shot.getPixelAt ((int) x1, 2);
    EXPECT_GT (line.getBrightness(), 0.6f) << line.toString();
    rig.run (9600);
    EXPECT_GT (wave.getPlayPos_X(), x1 + 10.0f);

    // Stop stops at the next block; any click on the mode indicator advances the mode.
    mouse.click (juce::Point<float> (90.0f, 144.0f));
    rig.run (2048);
    EXPECT_FALSE (player.isPlaying());
    mouse.click (juce::Point<float> (260.0f, 160.0f), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (player.getPlayMode(), SamplePlayer::Sample);
}

TEST (TransportStrip, CaptionsThePlayModeOnceInsideItsIndicator)
{
    PlayerRig rig;
    SamplePlayerUI strip (&rig.player);
    ViewWindow window (strip, { 0, 0, 300, 180 });
    const auto shot = paintAlone (strip);
    const auto toggle = strip.getModeToggle().getBounds();

    const auto inked = [&shot] (juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += shot.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return n;
    };

    // The indicator's caption sits in its top 20 pixels; the strip between the waveform and
    // the indicator stays bare, with no second caption above it.
    EXPECT_GT (inked (toggle.withHeight (16).reduced (8, 4)), 10);
    const auto above = juce::Rectangle<int> (toggle.getX(), strip.getWaveform().getBottom(), toggle.getWidth(),
                                             toggle.getY() - strip.getWaveform().getBottom());
    ASSERT_FALSE (above.isEmpty());
    EXPECT_EQ (inked (above), 0);
}

TEST (WaveformViewer, MapsLevelsFromMinus48To3DecibelsAndDrawsNothingTooSmall)
{
    PlayerRig rig;
    WaveformViewer viewer (&rig.player);
    ViewWindow window (viewer, { 0, 0, 400, 100 });

    // The outline's top over a clip of one level: H/2 − L × H/2, framed into (H − 8) / H + 4.
    struct Case { float level; float fraction; };
    const Case cases[] { { 0.5f, (20.0f * std::log10 (0.5f) + 48.0f) / 51.0f },
                         { 0.00398f, 0.0f },     // −48 dB lies on the centre line
                         { 1.5f, 1.0f } };       // +3.5 dB fills the half

    for (const auto& c : cases)
    {
        loadLevelClip (rig, c.level, 48000);
        viewer.RebuildPath();
        pumpMessages (20);
        const auto top = (50.0f - c.fraction * 50.0f) * 0.92f + 4.0f;
        EXPECT_NEAR (viewer.getWaveformPath().getBounds().getY(), top, 1.0f) << c.level;

        // In the picture the outline's edge is the first row that is not background, in a
        // column between two cue markers.
        const auto shot = paintAlone (viewer);
        const auto background = viewer.findColour (StyleSheet::deepBackgroundColourId);
        int edge = -1;
        for (int y = 1; y <= 52 && edge < 0; ++y)
            if (differ (shot.getPixelAt (225, y), background, 12))
                edge = y;
        EXPECT_NEAR ((float) edge, top, 2.0f) << c.level;
    }

    for (auto size : { juce::Point<int> (69, 100), juce::Point<int> (200, 9) })
    {
        viewer.setSize (size.x, size.y);
        juce::Image image (juce::Image::ARGB, 200, 100, true);
        juce::Graphics g (image);
        viewer.paint (g);
        EXPECT_EQ (paintedPixels (image), 0) << size.toString();
    }
}

TEST (WaveformViewer, AnEmptyViewSaysWhyTheLastFileWasRefused)
{
    PlayerRig rig;
    WaveformViewer viewer (&rig.player);
    ViewWindow window (viewer, { 0, 0, 400, 100 });
    EXPECT_EQ (viewer.getEmptyText(), "drop audio here");

    const auto file = makeTempFolder ("refused-view").getChildFile ("noise.wav");
    juce::MemoryBlock noise (4096);
    juce::Random random (5);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);
    file.replaceWithData (noise.getData(), noise.getSize());

    EXPECT_FALSE (rig.loadFile (file));
    EXPECT_TRUE (viewer.getEmptyText().contains ("noise.wav") && viewer.getEmptyText().contains ("not an audio file")) << viewer.getEmptyText();
    EXPECT_GT (paintedPixels (paintAlone (viewer)), 0);

    rig.player.clear();
    pumpMessages (20);
    EXPECT_EQ (viewer.getEmptyText(), "drop audio here");
}

TEST (WaveformViewer, APressPlaysFromThePointerAndMarkersFollowTheCues)
{
    PlayerRig rig;
    ASSERT_TRUE (loadSineFile (rig, "viewer.wav", 96000));
    WaveformViewer viewer (&rig.player);
    ViewWindow window (viewer, { 0, 0, 400, 100 });
    PeerInput mouse (viewer);
    auto& player = rig.player;

    // A press (between the markers of cues 2 and 3) plays from the clip position under the
    // pointer, with velocity 1.
    mouse.move ({ 125.0f, 50.0f });
    mouse.press ({ 125.0f, 50.0f });
    EXPECT_TRUE (player.isScratching());
    rig.run (rig.block);
    EXPECT_NEAR (player.getPosition(), 96000.0 * 125.0 / 400.0 + rig.block, 64.0);

    // A release while it plays only sets "Freq" back to 1.
    player.setParam (SamplePlayer::freqParam, 1.5f);
    mouse.release ({ 125.0f, 50.0f });
    EXPECT_FLOAT_EQ (player.paramValue (SamplePlayer::freqParam), 1.0f);
    EXPECT_FALSE (player.isScratching());

    // Markers sit on their cue points; an empty cue hides its marker; Delete on a marker
    // empties its cue.
    player.setCuePoint (1, 0.5f);
    player.setCuePoint (2, -1.0f);
    pumpMessages (50);
    viewer.resized();
    auto* marker = viewer.getMarker (1);
    EXPECT_TRUE (marker->isVisible());
    EXPECT_EQ (marker->getX(), (int) (4.0f + 0.5f * 392.0f - 10.0f));
    EXPECT_FALSE (viewer.getMarker (2)->isVisible());

    window.window.toFront (true);
    ASSERT_TRUE (giveKeyboardFocus (*marker));
    viewer.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_EQ (player.getCuePoint (1), -1.0f);
}

TEST (CueStrip, SetsACueInTheFirstEmptySlotAndItsButtonJumpsThere)
{
    PlayerRig rig;
    ASSERT_TRUE (loadSineFile (rig, "cues.wav", 96000));
    CueControl cues (&rig.player);
    ViewWindow window (cues, { 0, 0, 350, 150 });
    PeerInput mouse (cues);
    auto& player = rig.player;

    // The layout at its own size: the editor over two thirds, 21 × 46 buttons at y = 104.
    EXPECT_EQ (cues.getEditor().getBounds(), juce::Rectangle<int> (0, 0, 350, 100));
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (cues.getCueButton (i)->getBounds(), juce::Rectangle<int> ((int) (43.75 * i), 104, 21, 46)) << i;
        EXPECT_EQ (cues.getClearButton (i)->getBounds(), juce::Rectangle<int> ((int) (21.875 + 43.75 * i), 104, 21, 46)) << i;
    }

    // Clearing cue 4 frees its slot; a press away from the cues marks a place and "+" fills
    // the lowest empty slot with it.
    mouse.click ((cues.getClearButton (3)->getBounds().getCentre()).toFloat());
    rig.run (rig.block);
    ASSERT_EQ (player.getCuePoint (3), -1.0f);

    auto& editor = cues.getEditor();
    mouse.click ({ 280.0f, 50.0f });
    EXPECT_EQ (editor.getNewCueX(), 280);
    EXPECT_TRUE (editor.getAddButton().isEnabled());
    mouse.click (editor.getAddButton().getBounds().getCentre().toFloat());
    EXPECT_NEAR (player.getCuePoint (3), 280.0f / 350.0f, 1.0e-4f);
    EXPECT_EQ (editor.getSelectedCue(), 3);

    // The cue's button plays from the cue.
    player.stop();
    rig.run (rig.block);
    mouse.click (cues.getCueButton (3)->getBounds().getCentre().toFloat());
    rig.run (rig.block);
    EXPECT_TRUE (player.isPlaying());
    EXPECT_NEAR (player.getPosition(), 0.8 * 96000.0 + rig.block, 64.0);

    // "-" empties the selected cue.
    mouse.click ({ 280.0f, 50.0f });
    EXPECT_EQ (editor.getSelectedCue(), 3);
    mouse.click (editor.getRemoveButton().getBounds().getCentre().toFloat());
    EXPECT_EQ (player.getCuePoint (3), -1.0f);
}
TEST (CueStrip, PlusAndMinusShowTheirSignsEnabledOrNot)
{
    PlayerRig rig;
    ASSERT_TRUE (loadSineFile (rig, "signs.wav", 96000));
    CueControl cues (&rig.player);
    ViewWindow window (cues, { 0, 0, 350, 150 });
    PeerInput mouse (cues);
    auto& editor = cues.getEditor();

    // The first press places the buttons; a press away from the cues enables "+" only, a
    // press on a cue "-" only.
    struct Case { float pressX; bool plusEnabled; };
    for (const auto& c : { Case { 280.0f, true }, Case { editor.getWidth() * rig.player.getCuePoint (2), false } })
    {
        mouse.click ({ c.pressX, 50.0f });
        ASSERT_EQ (editor.getAddButton().isEnabled(), c.plusEnabled) << c.pressX;
        ASSERT_EQ (editor.getRemoveButton().isEnabled(), ! c.plusEnabled) << c.pressX;
        const auto shot = paintAlone (editor);

        for (auto* button : { &editor.getAddButton(), &editor.getRemoveButton() })
        {
            const auto plus = button == &editor.getAddButton();
            const auto b = button->getBounds();
            ASSERT_EQ (b.getWidth(), 20);
            const auto at = [&] (int dx, int dy) { return shot.getPixelAt (b.getCentreX() + dx, b.getCentreY() + dy); };

            // The face beside the sign (a diagonal step from the centre) against the sign: the
            // bar across the middle, and the upright of "+" above and below it. A disabled
            // sign is fainter but still there.
            const auto face = at (-4, -4);
            const auto contrast = button->isEnabled() ? 60 : 20;
            const auto tag = juce::String (plus ? "+" : "-") + (button->isEnabled() ? " enabled" : " disabled");
            for (auto [dx, dy] : { std::pair { 0, 0 }, std::pair { -4, 0 }, std::pair { 4, 0 } })
                EXPECT_TRUE (differ (at (dx, dy), face, contrast)) << tag << " bar at " << dx << " " << at (dx, dy).toString() << " face " << face.toString();
            for (auto dy : { -4, 4 })
                EXPECT_EQ (differ (at (0, dy), face, contrast), plus) << tag << " upright at " << dy << " " << at (0, dy).toString();
        }
    }
}
}
