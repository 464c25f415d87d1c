// The "Scan for Audio" window on a real display: each request opens one more, on top and on
// the desktop, and closing one deletes it.

#include "LibraryTestSupport.h"

#include "library/views/ScanForAudioUI.h"
#include "library/views/ScanForAudioWindow.h"

namespace scanForAudioWindowTest
{
using namespace lumenara::test;

namespace
{
    // Counts by type, so other components on the desktop do not disturb the numbers.
    int scanWindowsOnDesktop()
    {
        int n = 0;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (dynamic_cast<ScanForAudioWindow*> (juce::Desktop::getInstance().getComponent (i)) != nullptr)
                ++n;
        return n;
    }
}

TEST_F (FreshLibraryFolders, EachRequestOpensAWindowThatClosingDeletes)
{
    LibraryManager library;
    settle (library);

    // The test never deletes these windows. Closing does that, so neither pointer may be used
    // after its closeButtonPressed.
    auto* first = library.selectLibraryPaths();
    auto* second = library.selectLibraryPaths();
    pumpMessages (100);

    ASSERT_NE (first, second);
    EXPECT_EQ (scanWindowsOnDesktop(), 2);
    EXPECT_EQ (first->getName(), "Scan for Audio");
    EXPECT_TRUE (first->isOnDesktop() && first->isVisible() && first->isAlwaysOnTop());
    EXPECT_EQ (first->getTitleBarHeight(), 20);

    auto* content = dynamic_cast<ScanForAudioUI*> (first->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_GE (content->getWidth(), 350);
    EXPECT_GE (content->getHeight(), 420);

    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // The small tolerance leaves room for centres rounded to whole pixels when a size is odd.
    EXPECT_LE (first->getBounds().getCentre().getDistanceFrom (screen.getCentre()), 2);

    // A SafePointer turns null when its component is deleted, which makes the deletion visible
    // without touching first, by then a dangling pointer.
    const juce::Component::SafePointer<ScanForAudioWindow> watch (first);
    first->closeButtonPressed();
    EXPECT_EQ (watch.getComponent(), nullptr);
    // Exactly one window goes: the second is independent of the first and stays until it is closed
    // itself.
    EXPECT_EQ (scanWindowsOnDesktop(), 1);

    second->closeButtonPressed();
    EXPECT_EQ (scanWindowsOnDesktop(), 0);
}

} // namespace scanForAudioWindowTest
