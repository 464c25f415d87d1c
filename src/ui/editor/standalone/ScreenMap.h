#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Where everything on screen is, for scripts that drive the Standalone (tools/standalone-walk.py):
    a few times a second, while something changed, the map file is rewritten with one line per
    showing component of every window of the application, tab-separated:

        screen x, screen y, width, height, nesting depth, class, component name, accessible title

    Popup menu rows are listed with their item text as the title, so a script can find a menu
    entry as a user reads it. Text fields are listed by name only: what they hold (a password,
    say) is never written. The file is replaced whole (written beside it and moved), so a
    reader never sees half a map.

    Runs only when the environment names a file (LUMENARA_SCREEN_MAP). Message thread. */
class ScreenMap : private juce::Timer
{
public:
    explicit ScreenMap (juce::File target);
    ~ScreenMap() override;

    /** A map writer for the file LUMENARA_SCREEN_MAP names, or null when it names none. */
    static std::unique_ptr<ScreenMap> fromEnvironment();

    /** The map as it would be written now. */
    static juce::String describeScreen();

private:
    void timerCallback() override;

    juce::File file;
    juce::String lastWritten;
};
