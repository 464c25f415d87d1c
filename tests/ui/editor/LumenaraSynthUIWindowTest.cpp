// The synthesizer's editor on a real screen (the program runs under Xvfb): a click on a key of
// its keyboard plays the note in the processor and shows the key pressed until let go, a
// modulator chosen in an empty slot leaves every modulator of the row whole on the screen, and
// on a screen too small for it the editor scales down to fit with its keyboard and resize
// corner in sight. With LUMENARA_SYNTH_EDITOR_PNG set, the window's picture while the note
// sounds is written there.

#include "EditorTestSupport.h"
#include "SynthEditorTestSupport.h"

#include "ui/editor/AP_Editor.h"
#include "ui/editor/LumenaraSynthUI.h"
#include "ui/modulation/BlankModUI.h"
#include "ui/modulation/ModRow.h"
#include "ui/modulation/SeqModUI.h"
#include "ui/modulation/WaveGenModUI.h"

#include "support/PeerInput.h"

namespace lumenaraSynthUIWindowTest
{
using namespace lumenara::test;

namespace
{
    void mouseThroughPeer (juce::Component& target, juce::Point<int> local, bool down)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = peer->getComponent().getLocalPoint (&target, local).toFloat();
        const auto mods = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }
}

using SynthKeyboardWindow = SynthEditorTest;

TEST_F (SynthKeyboardWindow, ClickingAKeyPlaysItAndShowsItPressed)
{
    ASSERT_TRUE (loadSineInstrument());
    prepare();

    std::unique_ptr<juce::AudioProcessorEditor> editor (synth->createEditor());
    auto* window = dynamic_cast<AP_Editor*> (editor.get());
    ASSERT_NE (window, nullptr);
    auto* view = dynamic_cast<LumenaraSynthUI*> (window->getNativeUI());
    ASSERT_NE (view, nullptr);

    // The screen's pointer goes off the window's place first (a knob drag of an earlier test
    // may have left it there): a window shown under it gets the window system's own crossing
    // and motion events, without buttons, whenever the system gets round to sending them, and
    // one that came after the press below would let the key go.
    juce::Desktop::setMousePosition ({ 0, 0 });
    window->setTopLeftPosition (20, 20);
    window->addToDesktop (0);
    window->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return window->isShowing(); }));

    auto& keyboard = view->getKeyboard();
    const auto note = 60;   // middle C, a white key in view
    const auto key = keyboard.getWhiteNotePos (note);
    ASSERT_TRUE (keyboard.getLocalBounds().contains (key.getCentre()));
    const juce::Point<int> point (key.getCentreX(), key.getBottom() - 10);

    // The window's first paint gives every view its palette; an editor at rest paints no more.
    pumpMessages (300);
    const auto before = snapshot (keyboard).getPixelAt (point.x, point.y);

    EXPECT_LT (renderPeak(), 1.0e-4f);

    // Pressed through the window, over the note display that lies on the keys.
    mouseThroughPeer (keyboard, point, true);
    pumpMessages (20);
    EXPECT_TRUE (synth->keyboardState.isNoteOn (1, note));
    EXPECT_GT (renderPeak(), 0.01f);
    EXPECT_EQ (synth->getMPEInstrument().getNumPlayingNotes(), 1);
    EXPECT_EQ (synth->getMPEInstrument().getNote (0).initialNote, note);

    ASSERT_TRUE (pumpUntil ([&] { return ! coloursClose (snapshot (keyboard).getPixelAt (point.x, point.y), before, 6); }));

    if (const auto png = juce::SystemStats::getEnvironmentVariable ("LUMENARA_SYNTH_EDITOR_PNG", {}); png.isNotEmpty())
    {
        renderPeak();
        juce::File file (png);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (window->createComponentSnapshot (window->getLocalBounds()), out);
    }

    // Let go, the key comes up and the note ends.
    mouseThroughPeer (keyboard, point, false);
    pumpMessages (20);
    EXPECT_FALSE (synth->keyboardState.isNoteOn (1, note));
    // The pointer moves on, so the key shows neither pressed nor hovered.
    mouseThroughPeer (keyboard, { point.x, -30 }, false);
    pumpMessages (20);
    ASSERT_TRUE (pumpUntil ([&] { return coloursClose (snapshot (keyboard).getPixelAt (point.x, point.y), before, 6); }));
    renderPeak (200);
    EXPECT_EQ (synth->getMPEInstrument().getNumPlayingNotes(), 0);

    window->removeFromDesktop();
}

using SynthModRowWindow = SynthEditorTest;

TEST_F (SynthModRowWindow, AFourthModulatorChosenInTheEmptySlotLeavesEveryModulatorWholeAtEverySize)
{
    prepare();
    synth->addMod (AutoMod::NONE);

    std::unique_ptr<juce::AudioProcessorEditor> editor (synth->createEditor());
    auto* window = dynamic_cast<AP_Editor*> (editor.get());
    ASSERT_NE (window, nullptr);
    auto& row = dynamic_cast<LumenaraSynthUI*> (window->getNativeUI())->getModRow();

    window->setTopLeftPosition (20, 20);
    window->addToDesktop (0);
    window->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return window->isShowing() && row.getNumContainers() == synth->getNumMods(); }));
    ASSERT_EQ (row.getNumContainers(), 4);
    const auto settled = [] { return pumpUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }, 3000); };
    ASSERT_TRUE (settled());   // the containers grow into place

    // SEQ, clicked in the empty slot's chooser.
    auto* chooser = dynamic_cast<BlankModUI*> (row.getContainer (3)->editor.get());
    ASSERT_NE (chooser, nullptr);
    PeerInput (*chooser->getButton (4)).clickCentre();
    ASSERT_TRUE (pumpUntil ([&] { return dynamic_cast<SeqModUI*> (row.getContainer (3)->editor.get()) != nullptr; }, 5000));

    const auto inWindow = [window] (juce::Component& c) { return window->getLocalArea (&c, c.getLocalBounds()); };

    for (const auto width : { window->getWidth(), 2 * window->getWidth() })
    {
        window->setSize (width, window->getHeight());
        ASSERT_TRUE (settled());
        pumpMessages (100);
        const auto picture = snapshot (*window);

        for (int i = 0; i < row.getNumContainers(); ++i)
        {
            auto& container = *row.getContainer (i);
            EXPECT_TRUE (row.getLocalBounds().contains (container.getBounds())) << "container " << i << " at width " << width;
            EXPECT_TRUE (container.showsEditor()) << "container " << i << " at width " << width;

            // Its panel is painted across its whole width: the columns just inside both edges
            // show the panel's colour rather than the row behind it.
            const auto area = inWindow (container);
            const auto y = area.getY() + 10;
            EXPECT_TRUE (coloursClose (picture.getPixelAt (area.getX() + 3, y), picture.getPixelAt (area.getRight() - 4, y), 24))
                << "container " << i << " at width " << width;
        }

        // The LFO's first knob and its lock, the parts that were cut on the left.
        auto* lfo = dynamic_cast<WaveGenModUI*> (row.getContainer (0)->editor.get());
        ASSERT_NE (lfo, nullptr);
        EXPECT_TRUE (window->getLocalBounds().contains (inWindow (lfo->getKnob (0)))) << width;
        EXPECT_TRUE (window->getLocalBounds().contains (inWindow (row.getContainer (0)->lockButton))) << width;
        EXPECT_TRUE (window->getLocalBounds().contains (inWindow (row.getContainer (3)->lockButton))) << width;
    }

    PeerInput (*window).leave();
    window->removeFromDesktop();
}

using SynthSmallScreenWindow = SynthEditorTest;

TEST_F (SynthSmallScreenWindow, OnA1280By720ScreenTheEditorScalesDownToFitWithItsKeyboardAndCornerInSight)
{
    freshSettingsFor (synth->getName());
    std::unique_ptr<juce::AudioProcessorEditor> editor (synth->createEditor());
    auto* window = dynamic_cast<AP_Editor*> (editor.get());
    ASSERT_NE (window, nullptr);
    auto* view = dynamic_cast<LumenaraSynthUI*> (window->getNativeUI());
    ASSERT_NE (view, nullptr);
    auto* limits = window->getConstrainer();
    ASSERT_NE (limits, nullptr);

    // On this test's 1280 x 1024 screen the layout keeps its own size as the smallest.
    const auto own = window->getLocalBounds();
    EXPECT_EQ (window->allowShrinkingInto ({ 0, 0, 1280, 1024 }), 1.0f);
    EXPECT_EQ (limits->getMinimumHeight(), own.getHeight());

    // What a 1280 x 720 screen leaves the editor under the Standalone's title bar and notice
    // (64 pixels): less than the layout's own height.
    const juce::Rectangle<int> room (0, 0, 1280, 720 - 64);
    ASSERT_GT (own.getHeight(), room.getHeight());
    const auto scale = window->allowShrinkingInto (room);
    EXPECT_LT (scale, 1.0f);
    EXPECT_GE (scale, AP_Editor::smallestScale);   // its 10-pixel texts stay 8 pixels or more

    // Its smallest size fits the room, and at it the layout is scaled, not cut.
    window->setSize (limits->getMinimumWidth(), limits->getMinimumHeight());
    EXPECT_TRUE (room.contains (window->getLocalBounds())) << window->getBounds().toString();
    EXPECT_NEAR (window->getLayout().getTransform().mat00, scale, 0.002f);

    window->setTopLeftPosition (0, 0);
    window->addToDesktop (0);
    window->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return window->isShowing(); }));
    pumpMessages (300);

    // The keyboard's lowest row and the resize corner lie inside the window.
    auto& keyboard = view->getKeyboard();
    const auto keys = window->getLocalArea (&keyboard, keyboard.getLocalBounds());
    EXPECT_LE (keys.getBottom(), window->getHeight());
    juce::ResizableCornerComponent* corner = nullptr;
    for (auto* child : window->getChildren())
        if (auto* c = dynamic_cast<juce::ResizableCornerComponent*> (child))
            corner = c;
    ASSERT_NE (corner, nullptr);
    EXPECT_TRUE (window->getLocalBounds().contains (corner->getBounds()));

    // Drawn: just above the keyboard's bottom edge a white key (pale) shows on the window's
    // picture, far brighter than the dark panels around.
    const auto key = keyboard.getWhiteNotePos (60);
    const auto spot = window->getLocalPoint (&keyboard, juce::Point<int> (key.getCentreX(), keyboard.getHeight() - 4));
    const auto picture = snapshot (*window);
    ASSERT_TRUE (picture.getBounds().contains (spot));
    EXPECT_GT (picture.getPixelAt (spot.x, spot.y).getPerceivedBrightness(), 0.35f);
    EXPECT_LT (picture.getPixelAt (4, spot.y - keys.getHeight() - 20).getPerceivedBrightness(), 0.25f);

    // A room smaller still: the layout goes no further down than its texts allow.
    EXPECT_EQ (window->allowShrinkingInto ({ 0, 0, 1280, 400 }), AP_Editor::smallestScale);

    window->removeFromDesktop();
}

} // namespace lumenaraSynthUIWindowTest
