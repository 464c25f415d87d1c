/*
 * Turns the application's component trees into tab-separated text and writes it to a file when it
 * changes. A timer calls describeScreen(), which walks each desktop window through the recursive
 * describe(); the text is compared with lastWritten before the disk is touched.
 */
#include "ScreenMap.h"

#include <cxxabi.h>

namespace ScreenMapDetail
{
    juce::String classOf (const juce::Component& c)
    {
        int status = 0;
        auto* name = abi::__cxa_demangle (typeid (c).name(), nullptr, nullptr, &status);
        juce::String result (status == 0 && name != nullptr ? name : typeid (c).name());
        // The demangler allocates its result with malloc, so it is released with free, which also
        // accepts the null of a failed call.
        std::free (name);
        return result;
    }

    void describe (juce::Component& c, int depth, juce::String& out)
    {
        // Returning here leaves out the whole subtree, since the children of a hidden component
        // are not showing either.
        if (! c.isShowing())
            return;

        // What a field holds is never written: it may be a password. Fields go by their name.
        const auto isField = dynamic_cast<juce::Label*> (&c) != nullptr || dynamic_cast<juce::TextEditor*> (&c) != nullptr;

        juce::String title;
        if (auto* button = dynamic_cast<juce::Button*> (&c))
            title = button->getButtonText();
        else if (auto* handler = isField ? nullptr : c.getAccessibilityHandler())
            title = handler->getTitle();

        const auto r = c.localAreaToGlobal (c.getLocalBounds());
        // A tab or line break inside a name would split its column or row, so each becomes a
        // space.
        const auto clean = [] (const juce::String& s) { return s.replaceCharacters ("\t\r\n", "   "); };
        out << r.getX() << '\t' << r.getY() << '\t' << r.getWidth() << '\t' << r.getHeight() << '\t' << depth << '\t'
            << classOf (c) << '\t' << clean (c.getName()) << '\t' << clean (title) << '\n';

        for (auto* child : c.getChildren())
            describe (*child, depth + 1, out);
    }
}

ScreenMap::ScreenMap (juce::File target) : file (std::move (target))
{
    startTimer (250);
}

ScreenMap::~ScreenMap()
{
    stopTimer();
}

std::unique_ptr<ScreenMap> ScreenMap::fromEnvironment()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("LUMENARA_SCREEN_MAP", {});
    // A relative path is refused, as juce::File expects an absolute one.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};

    return std::make_unique<ScreenMap> (juce::File (path));
}

juce::String ScreenMap::describeScreen()
{
    juce::String out;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i))
            ScreenMapDetail::describe (*window, 0, out);
    return out;
}

void ScreenMap::timerCallback()
{
    const auto now = describeScreen();
    if (now == lastWritten)
        return;

    // A sibling file is in the same directory as the target, so the move need not copy between
    // volumes.
    const auto temporary = file.getSiblingFile (file.getFileName() + ".part");
    // lastWritten changes only when both steps succeed; after a failure the next tick, 250 ms
    // later, tries again.
    if (temporary.replaceWithText (now) && temporary.moveFileTo (file))
        lastWritten = now;
}
