#include "WebBrowser.h"

namespace WebBrowserDetail
{
    std::function<void (const juce::URL&)>& opener()
    {
        static std::function<void (const juce::URL&)> f;
        return f;
    }
}

void WebBrowser::open (const juce::URL& page)
{
    if (auto& f = WebBrowserDetail::opener())
        f (page);
    else
        page.launchInDefaultBrowser();
}

void WebBrowser::setOpener (std::function<void (const juce::URL&)> f)
{
    WebBrowserDetail::opener() = std::move (f);
}

juce::URL WebBrowser::makerSite()
{
    return juce::URL ("https://harrowmint.software/");
}

juce::URL WebBrowser::makerPage (const juce::String& path)
{
    return juce::URL (makerSite().toString (false) + path);
}
