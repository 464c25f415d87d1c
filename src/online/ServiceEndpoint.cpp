/*
 * Works out the service's base address and judges addresses by scheme and host. rawBase() supplies
 * the configured text, whyUnavailable() vets it, and getBase() and forPath() give an empty result
 * whenever that finds a reason. Redirects pass through the same isAllowedAddress() test.
 */
#include "ServiceEndpoint.h"

#include "framework/SystemSettings.h"

#include <cstdlib>

namespace ServiceEndpoint
{

namespace
{
    const SystemSettings& settings()
    {
        static const SystemSettings loaded = []
        {
            SystemSettings s;
            s.loadFrom (SystemSettings::getDefaultFile());
            return s;
        }();

        return loaded;
    }

    juce::String rawBase()
    {
        if (const auto* fromEnvironment = std::getenv ("LUMENARA_SERVICE_URL"))
            return juce::String::fromUTF8 (fromEnvironment).trim();

        return settings().serviceURL;
    }

    /** The host of an address, lower-case; empty when it has none or carries a user name
        (an address with "user@" in front of its host is never one of ours). */
    juce::String hostOf (const juce::URL& url)
    {
        const auto text = url.toString (false);
        const auto afterScheme = text.fromFirstOccurrenceOf ("://", false, false);
        const auto location = afterScheme.initialSectionNotContaining ("/?#");

        // Comes before the port is cut off: "localhost:80@host" would otherwise be read as
        // localhost.
        if (location.containsChar ('@'))
            return {};

        // "[::1]:8080" gives "::1"; cutting at the first colon would leave just "[".
        if (location.startsWithChar ('['))
            return location.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false).toLowerCase();

        return location.upToFirstOccurrenceOf (":", false, false).toLowerCase();
    }
}

const juce::String& getPlaceholderEmail()
{
    return settings().placeholderEmail;
}

bool isLoopback (const juce::URL& url)
{
    const auto host = hostOf (url);
    return host == "localhost" || host == "::1"
        || (host.startsWith ("127.") && host.containsOnly ("0123456789.") && host.retainCharacters (".").length() == 3);
}

bool isAllowedAddress (const juce::URL& url)
{
    const auto scheme = url.getScheme().toLowerCase();

    if (hostOf (url).isEmpty())
        return false;

    return scheme == "https" || (scheme == "http" && isLoopback (url));
}

bool isAllowedRedirect (const juce::URL& from, const juce::URL& to)
{
    // Plain http on this machine may lead to https, but https to localhost over http is refused
    // although that address alone is allowed.
    return isAllowedAddress (to)
        && ! (from.getScheme().equalsIgnoreCase ("https") && ! to.getScheme().equalsIgnoreCase ("https"));
}

juce::String whyUnavailable()
{
    const auto base = rawBase();

    if (base.isEmpty())
        return "no service endpoint is configured";

    if (! isAllowedAddress (juce::URL (base)))
        return "the service endpoint " + base.quoted() + " is refused: only https, or http to this machine, is used";

    return {};
}

juce::String getBase()
{
    if (whyUnavailable().isNotEmpty())
        return {};

    auto base = rawBase();
    // forPath() appends directly, so the slash is needed: "/api" and "customer/view" would run
    // together as "/apicustomer/view".
    return base.endsWithChar ('/') ? base : base + "/";
}

juce::URL forPath (const juce::String& endpointPath)
{
    const auto base = getBase();
    return base.isEmpty() ? juce::URL() : juce::URL (base + endpointPath);
}

}
