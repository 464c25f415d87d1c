#pragma once

#include "online/WebBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A hyperlink that opens its page through WebBrowser, so a test (or a desktop without a
    browser) sees the page a click asked for; listeners still hear the click. Message thread. */
class WebLink : public juce::HyperlinkButton
{
public:
    WebLink (const juce::String& text, const juce::URL& page) : juce::HyperlinkButton (text, page) {}

protected:
    void clicked() override { WebBrowser::open (getURL()); }
};
