// The synthesizer's editor on a real screen (the program runs under Xvfb): each of the six view
// buttons, clicked through the window, shows or hides the sections it names.

#include "SynthEditorTestSupport.h"

#include "presets/views/SearchLayout.h"
#include "support/PeerInput.h"
#include "ui/editor/AP_Editor.h"
#include "ui/editor/LumenaraSynthUI.h"
#include "ui/modulation/ModRow.h"

namespace synthViewButtonsWindowTest
{
using namespace lumenara::test;

using SynthViewButtons = SynthEditorTest;

TEST_F (SynthViewButtons, EachButtonShowsOrHidesItsSections)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (synth->createEditor());
    auto* window = dynamic_cast<AP_Editor*> (editor.get());
    ASSERT_NE (window, nullptr);
    auto* view = dynamic_cast<LumenaraSynthUI*> (window->getNativeUI());
    ASSERT_NE (view, nullptr);
    window->setTopLeftPosition (10, 10);
    window->addToDesktop (0);
    window->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return window->isShowing(); }));

    using V = LumenaraSynthUI;
    const auto shown = [&]
    {
        return std::array<bool, 5> { view->getKeyboardStrip().isShowing(), view->getEffectsStrip().isShowing(),
                                     view->getPresetSearch().isShowing(), view->getModRow().isShowing(),
                                     view->getFilterStrip().isShowing() };
    };

    // keys, effects, search, mods, filter strip after each click, in order.
    struct Step { V::ViewMode button; std::array<bool, 5> after; };
    const Step steps[] = {
        { V::Keys,     { false, true,  true,  true,  false } },
        { V::Controls, { false, false, true,  true,  false } },
        { V::Browse,   { false, false, false, true,  false } },
        { V::Controls, { false, true,  false, true,  true } },
        { V::Mods,     { false, true,  false, false, true } },
        { V::Empty,    { false, false, false, false, false } },
        { V::All,      { true,  true,  true,  true,  false } },
        { V::Keys,     { false, true,  true,  true,  false } },
        { V::Keys,     { true,  true,  true,  true,  false } },
    };

    for (const auto& step : steps)
    {
        PeerInput (view->getViewButton (step.button)).clickCentre();
        EXPECT_EQ (shown(), step.after) << view->getViewButton (step.button).getName().toStdString();
        // The view buttons stay in reach whatever is hidden.
        EXPECT_TRUE (view->getViewButton (V::All).isShowing());
    }

    window->removeFromDesktop();
}

} // namespace synthViewButtonsWindowTest
