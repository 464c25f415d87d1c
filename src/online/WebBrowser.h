#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Opens pages in the user's default web browser. The account and library views go through
    here rather than calling juce::URL::launchInDefaultBrowser themselves, so that a test (or a
    host without a desktop) can see which page a click asked for instead of starting a browser,
    and so that a click whose page no browser opens can say so.

    On Linux the browser is started by a shell that tries the desktop's openers in turn
    (xdg-open, x-www-browser, sensible-browser and a few browsers by name) and reports within
    about three seconds: a browser that is still running by then, or an opener that ended well,
    took the page. The shell is waited for, so no finished child is left behind; a browser it
    started outlives it on its own. Message thread only. */
namespace WebBrowser
{
    /** Opens the page without waiting for the browser (or hands it to the opener set for tests,
        which counts as opened). `whenKnown`, when given, hears on the message thread whether a
        browser took the page; it may be called before open() returns. Without it, a page no
        browser took is told in a passing message with its address. */
    void open (const juce::URL& page, std::function<void (bool opened)> whenKnown = {});

    /** Replaces what open() does; an empty function brings the default browser back. */
    void setOpener (std::function<void (const juce::URL&)> opener);

    /** The programs tried in turn on Linux, each given the page's address; an empty list brings
        the desktop's usual ones back. */
    void setBrowserCommands (const juce::StringArray& commands);

    /** The number of browser starts whose outcome is not known yet. */
    int getNumLaunchesUnderWay();

    /** A page of the maker's web site, e.g. "products/LumenaraSynth". */
    juce::URL makerPage (const juce::String& path);

    /** The maker's web site. */
    juce::URL makerSite();
}
