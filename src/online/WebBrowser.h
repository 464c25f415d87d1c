#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Opens pages in the user's default web browser. The account and library views go through
    here rather than calling juce::URL::launchInDefaultBrowser themselves, so that a test (or a
    host without a desktop) can see which page a click asked for instead of starting a browser.
    Message thread only. */
namespace WebBrowser
{
    /** Opens the page (or hands it to the opener set for tests). */
    void open (const juce::URL& page);

    /** Replaces what open() does; an empty function brings the default browser back. */
    void setOpener (std::function<void (const juce::URL&)> opener);

    /** A page of the maker's web site, e.g. "products/LumenaraSynth". */
    juce::URL makerPage (const juce::String& path);

    /** The maker's web site. */
    juce::URL makerSite();
}
