// The shared clock behind the knobs: a host's move reaches the screen through it, bursts of
// moves cost one refresh, and it stops once no knob is left.

#include "ui/style/KnobRefreshDriver.h"
#include "ui/style/VQ_Slider.h"

#include "support/MessagePump.h"
#include "support/WindowPixels.h"
#include "WidgetTestSupport.h"

namespace knobRefreshDriverWindowTest
{
using namespace lumenara::test;

namespace
{
    /** A knob that counts what the driver asks of it. */
    struct CountingKnob : KnobRefreshDriver::Knob
    {
        bool isModulated() const override { return modulated; }
        void showModulation() override    { ++modulationShown; }
        void showChange() override        { ++changesShown; }

        bool modulated = false;
        int modulationShown = 0, changesShown = 0;
    };

    /** A counting knob shown in a window of its own. */
    struct ShownKnob : CountingKnob
    {
        ShownKnob()
        {
            view.setBounds (0, 0, 40, 40);
            view.addToDesktop (0);
            view.setVisible (true);
        }

        juce::Component* getView() noexcept override { return &view; }

        juce::Component view;
    };

    int changedPixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return -1;

        int changed = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                changed += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return changed;
    }
}

TEST (KnobRefreshDriver, AKnobMovedByTheHostIsRepaintedOnScreen)
{
    defaultStyle();
    MidiParam param { "Cutoff", { 0.0f, 100.0f } };
    param.updateValue (0.1f, true, 0.0);

    VQ_Slider knob (&param);
    knob.hideLabels();
    knob.setBounds (0, 0, 80, 80);
    knob.addToDesktop (0);
    knob.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&knob] { return knob.isShowing() && ! windowPixels (knob).isNull(); }));
    pumpMessages (200);
    const auto before = windowPixels (knob);

    // As a host sets it: from outside the editor, which hears of it only through the parameter.
    param.setValue (0.9f);

    juce::SharedResourcePointer<KnobRefreshDriver> driver;
    EXPECT_TRUE (driver->isRunning());
    EXPECT_TRUE (pumpUntil ([&] { return changedPixels (before, windowPixels (knob)) > 20; }, 2000));

    knob.removeFromDesktop();
}

TEST (KnobRefreshDriver, ABurstOfMovesIsShownOnceAndModulatedKnobsFollowTheirModulation)
{
    juce::SharedResourcePointer<KnobRefreshDriver> driver;
    CountingKnob still, moved, modulated;
    modulated.modulated = true;

    for (auto* k : { &still, &moved, &modulated })
        driver->add (*k);

    for (int i = 0; i < 10; ++i)
        driver->refreshSoon (moved);

    ASSERT_TRUE (pumpUntil ([&] { return moved.changesShown > 0 && modulated.modulationShown >= 3; }));
    pumpMessages (3 * KnobRefreshDriver::liveIntervalMs);

    EXPECT_EQ (moved.changesShown, 1);
    EXPECT_EQ (still.changesShown, 0);
    EXPECT_EQ (still.modulationShown, 0);
    EXPECT_EQ (moved.modulationShown, 0);

    // A knob that signed out is never called again, even with a refresh it asked for pending.
    driver->refreshSoon (still);
    driver->remove (still);
    pumpMessages (3 * KnobRefreshDriver::liveIntervalMs);
    EXPECT_EQ (still.changesShown, 0);

    EXPECT_TRUE (driver->isRunning());
    driver->remove (moved);
    driver->remove (modulated);
    EXPECT_FALSE (driver->isRunning());
}

TEST (KnobRefreshDriver, AKnobOnScreenIsRefreshedWithItsWindowAndTheClockTakesOverWhenTheWindowCloses)
{
    juce::SharedResourcePointer<KnobRefreshDriver> driver;
    ShownKnob knob;
    knob.modulated = true;
    ASSERT_TRUE (pumpUntil ([&] { return knob.view.isShowing(); }));
    driver->add (knob);

    // The window's refresh looks for modulation, shows it and the asked-for change; the clock
    // only watches that the window is still there.
    ASSERT_TRUE (pumpUntil ([&] { return driver->followsDisplay(); }));
    auto shown = knob.modulationShown;
    EXPECT_TRUE (pumpUntil ([&] { return knob.modulationShown >= shown + 5; }));
    driver->refreshSoon (knob);
    EXPECT_TRUE (pumpUntil ([&] { return knob.changesShown == 1; }, 500));
    EXPECT_EQ (driver->getClockIntervalMs(), KnobRefreshDriver::watchIntervalMs);

    knob.modulated = false;
    pumpMessages (3 * KnobRefreshDriver::lookIntervalMs);
    shown = knob.modulationShown;
    pumpMessages (3 * KnobRefreshDriver::lookIntervalMs);
    EXPECT_EQ (knob.modulationShown, shown) << "a knob no longer modulated is still refreshed";
    knob.modulated = true;
    EXPECT_TRUE (pumpUntil ([&] { return knob.modulationShown >= shown + 5; }));

    knob.view.removeFromDesktop();
    ASSERT_TRUE (pumpUntil ([&] { return ! driver->followsDisplay(); }));
    shown = knob.modulationShown;
    EXPECT_TRUE (pumpUntil ([&] { return knob.modulationShown >= shown + 5; }));
    EXPECT_EQ (driver->getClockIntervalMs(), KnobRefreshDriver::liveIntervalMs);

    driver->remove (knob);
    EXPECT_FALSE (driver->isRunning());
}
}
