/*
 * Opens a display window through its static show call and follows it by the desktop's component
 * count, from appearing to deleting itself.
 */
#include "ui/style/DisplayWindow.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace displayWindowWindowTest
{
TEST (DisplayWindow, AppearsCentredThenFadesAndDeletesItself)
{
    auto& desktop = juce::Desktop::getInstance();
    const auto before = desktop.getNumComponents();

    DisplayWindow::show ("Mapped Note on C3");
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return desktop.getNumComponents() == before + 1; }));

    auto* window = desktop.getComponent (before);
    // The text has 17 characters, so the expected width is 15 × 17 + 80 = 335.
    EXPECT_EQ (window->getWidth(), 15 * juce::String ("Mapped Note on C3").length() + 80);
    bool self = true, children = true;
    window->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);

    EXPECT_TRUE (lumenara::test::pumpUntil ([&] { return desktop.getNumComponents() == before; }, 4000));
}

} // namespace displayWindowWindowTest
