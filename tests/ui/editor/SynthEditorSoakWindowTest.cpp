// The synthesizer's editor on a real screen (the program runs under Xvfb) under a stream of
// random clicks, drags, wheel turns and key presses anywhere in the window, as a restless user
// would give them: the editor survives it. The run here is short; LUMENARA_SOAK_SECONDS makes
// it as long as asked (a long run by hand finds the rarer faults), LUMENARA_SOAK_SEED replays
// one sequence.

#include "SynthEditorTestSupport.h"

#include "support/PeerInput.h"
#include "ui/editor/AP_Editor.h"

namespace synthEditorSoakWindowTest
{
using namespace lumenara::test;

namespace
{
    /** Closes whatever the clicks opened on top of the editor: menus and dialogs. */
    void closeOpenedWindows (juce::Component& editor)
    {
        juce::PopupMenu::dismissAllActiveMenus();

        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i); c != nullptr && c != &editor)
                if (auto* window = dynamic_cast<juce::DocumentWindow*> (c))
                    window->closeButtonPressed();
    }
}

using SynthEditorSoak = SynthEditorTest;

TEST_F (SynthEditorSoak, RandomClicksDragsWheelsAndKeysNeverBringItDown)
{
    ASSERT_TRUE (loadSineInstrument());
    prepare();

    std::unique_ptr<juce::AudioProcessorEditor> editor (synth->createEditor());
    auto* window = dynamic_cast<AP_Editor*> (editor.get());
    ASSERT_NE (window, nullptr);
    window->setTopLeftPosition (10, 10);
    window->addToDesktop (0);
    window->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return window->isShowing(); }));

    const auto seconds = juce::SystemStats::getEnvironmentVariable ("LUMENARA_SOAK_SECONDS", "4").getIntValue();
    const auto seed = juce::SystemStats::getEnvironmentVariable ("LUMENARA_SOAK_SEED", juce::String (juce::Time::currentTimeMillis())).getLargeIntValue();
    std::cout << "soak seed " << seed << ", " << seconds << " s" << std::endl;
    juce::Random random (seed);

    const auto point = [&] { return juce::Point<float> ((float) random.nextInt (window->getWidth()), (float) random.nextInt (window->getHeight())); };
    const juce::String keys ("abcdefghijklmnopqrstuvwxyz 0123456789");
    PeerInput input (*window);
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) seconds * 1000u;
    int events = 0;

    while (juce::Time::getMillisecondCounter() < end)
    {
        switch (random.nextInt (10))
        {
            case 0:  input.drag (point(), point(), 4); break;
            case 1:  input.wheel (point(), random.nextBool() ? 0.25f : -0.25f); break;
            case 2:  input.type (juce::String::charToString (keys[random.nextInt (keys.length())])); break;
            case 3:  input.key (juce::KeyPress (random.nextBool() ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey)); break;
            default: input.click (point()); break;
        }

        // The audio thread's part, so that what the clicks change is also played.
        renderPeak (1);

        if (++events % 25 == 0)
            closeOpenedWindows (*window);
    }

    closeOpenedWindows (*window);
    pumpMessages (100);
    EXPECT_TRUE (window->isShowing());
    std::cout << events << " events" << std::endl;

    window->removeFromDesktop();
}

} // namespace synthEditorSoakWindowTest
