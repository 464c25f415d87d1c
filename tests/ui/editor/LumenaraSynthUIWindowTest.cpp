// The synthesizer's editor on a real screen (the program runs under Xvfb): a click on a key of
// its keyboard plays the note in the processor and shows the key pressed until let go. With
// LUMENARA_SYNTH_EDITOR_PNG set, the window's picture while the note sounds is written there.

#include "SynthEditorTestSupport.h"

#include "ui/editor/AP_Editor.h"
#include "ui/editor/LumenaraSynthUI.h"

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

    window->setTopLeftPosition (20, 20);
    window->addToDesktop (0);
    window->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return window->isShowing(); }));

    auto& keyboard = view->getKeyboard();
    const auto note = 60;   // middle C, a white key in view
    const auto key = keyboard.getWhiteNotePos (note);
    ASSERT_TRUE (keyboard.getLocalBounds().contains (key.getCentre()));
    const juce::Point<int> point (key.getCentreX(), key.getBottom() - 10);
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
    ASSERT_TRUE (pumpUntil ([&] { return coloursClose (snapshot (keyboard).getPixelAt (point.x, point.y), before, 6); }));
    renderPeak (200);
    EXPECT_EQ (synth->getMPEInstrument().getNumPlayingNotes(), 0);

    window->removeFromDesktop();
}

} // namespace lumenaraSynthUIWindowTest
