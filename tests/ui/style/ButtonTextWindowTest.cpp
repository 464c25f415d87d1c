// Button text as a user sees it on a real screen (the program runs under Xvfb): how far each
// kind of button's text stands out from the face it is drawn on, read back from the screen.

#include "ui/style/SettingsWindow.h"
#include "ui/style/TextContrast.h"

#include "support/MessagePump.h"
#include "support/WindowPixels.h"
#include "WidgetTestSupport.h"

namespace buttonTextWindowTest
{
using namespace lumenara::test;

namespace
{
    /** A window of the palette's background holding the buttons under test. */
    struct Ground : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (findColour (StyleSheet::backgroundColourId)); }
    };

    /** Waits until the window's pixels on the screen show its painted ground at the point. */
    bool painted (juce::Component& window, juce::Point<int> at, juce::Colour ground)
    {
        return pumpUntil ([&]
        {
            const auto shown = windowPixels (window);
            return shown.isValid() && TextContrast::ratio (shown.getPixelAt (at.x, at.y), ground) < 1.05f;
        }, 5000);
    }

    /** The best contrast a pixel of the text area has with the face beside the text. */
    float textContrast (const juce::Image& shown, juce::Rectangle<int> button)
    {
        return bestContrastWith (shown, button.reduced (6, 4), { button.getX() + 3, button.getCentreY() });
    }
}

TEST (TextContrast, RatiosAndTheNearestReadableColour)
{
    EXPECT_NEAR (TextContrast::ratio (juce::Colours::black, juce::Colours::white), 21.0f, 0.01f);
    EXPECT_NEAR (TextContrast::ratio (juce::Colours::grey, juce::Colours::grey), 1.0f, 1.0e-6f);

    const juce::Colour ground (0xff1c2030), dim (0xff303848);
    const auto readable = TextContrast::readableOn (dim, ground, 4.5f);
    EXPECT_GE (TextContrast::ratio (readable, ground), 4.5f);
    EXPECT_LT (TextContrast::ratio (readable, ground), 4.8f);   // the least change that does it
    EXPECT_EQ (TextContrast::readableOn (juce::Colours::white, ground, 4.5f), juce::Colours::white);

    const auto faded = TextContrast::fadedOn (juce::Colours::white, ground, 2.2f);
    EXPECT_LE (TextContrast::ratio (faded, ground), 2.2f);
    EXPECT_GT (TextContrast::ratio (faded, ground), 2.0f);
}

TEST (ButtonTextOnScreen, StandsOutAsFarAsTheButtonsStateAsks)
{
    auto& style = defaultStyle();
    for (auto seed : { juce::Colour::fromHSV (0.6f, 0.3f, 0.2f, 1.0f), juce::Colour::fromHSV (0.1f, 0.3f, 0.85f, 1.0f) })
    {
        SCOPED_TRACE (seed.toString());
        style.buildColors (seed);

        Ground ground;
        juce::TextButton plain ("Sign Up"), offState ("Register"), switchOff ("Off"), switchOn ("On"), disabled ("Open");
        offState.setToggleState (false, juce::dontSendNotification);
        for (auto* s : { &switchOff, &switchOn })
            s->setClickingTogglesState (true);
        switchOn.setToggleState (true, juce::dontSendNotification);
        disabled.setEnabled (false);

        int y = 10;
        for (auto* b : { &plain, &offState, &switchOff, &switchOn, &disabled })
        {
            ground.addAndMakeVisible (b);
            b->setBounds (10, y, 100, 24);
            y += 34;
        }

        ground.setBounds (60, 60, 140, y);
        ground.addToDesktop (0);
        ground.setVisible (true);
        ASSERT_TRUE (pumpUntil ([&] { return ground.isShowing(); }));
        ASSERT_TRUE (painted (ground, { 2, 2 }, style.findColour (StyleSheet::backgroundColourId)));
        pumpMessages (100);

        const auto shown = windowPixels (ground);
        ASSERT_TRUE (shown.isValid());
        const auto of = [&shown] (juce::Component& b) { return textContrast (shown, b.getBounds()); };

        // An action button reads fully whatever its toggle state; a switch that is off less; a
        // disabled button faintly, but it is there.
        EXPECT_GE (of (plain), 4.0f);
        EXPECT_GE (of (offState), 4.0f);
        EXPECT_GE (of (switchOn), 4.0f);
        EXPECT_GE (of (switchOff), 2.6f);
        EXPECT_LT (of (switchOff), of (switchOn) - 1.0f);   // a switch's state shows in its text
        EXPECT_GE (of (disabled), 1.6f);
        EXPECT_LT (of (disabled), of (plain) - 1.0f);

        ground.removeFromDesktop();
    }

    style.buildColors (juce::Colour::fromHSV (0.6f, 0.3f, 0.2f, 1.0f));
}

TEST (ButtonTextOnScreen, ADialogsCloseButtonReads)
{
    defaultStyle();
    auto* content = new juce::Component();
    content->setSize (200, 100);
    SettingsWindow window ("Library", content, 1.0f);
    window.keepsItsPlace = [] { return true; };
    window.setTopLeftPosition (80, 80);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return window.isShowing(); }));
    ASSERT_TRUE (painted (window, { window.getWidth() / 2, window.getHeight() - 8 }, window.findColour (StyleSheet::backgroundColourId)));
    pumpMessages (100);

    const auto shown = windowPixels (window);
    ASSERT_TRUE (shown.isValid());
    EXPECT_GE (textContrast (shown, window.getCloseButton().getBounds()), 4.0f);
    window.removeFromDesktop();
}

} // namespace buttonTextWindowTest
