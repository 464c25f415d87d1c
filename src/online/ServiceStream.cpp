/*
 * Opens a web stream and walks the redirects by hand, one request per round of connect(). Each
 * round replaces the stream under the lock, reads the status, resolves the Location against the
 * address that answered, asks ServiceEndpoint whether it may be followed and works out the next
 * request. The status and error members keep the outcome for the owner, and the last stream stays
 * there for reading.
 */
#include "ServiceStream.h"

#include "ServiceEndpoint.h"

namespace
{
    bool isFollowedRedirect (int status) noexcept
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    /** Whether the text begins with a scheme ("https:", "ftp:", ...), as RFC 3986 spells one. */
    bool startsWithScheme (const juce::String& reference)
    {
        // "ftp:x" has a scheme; "a/b:c" has none, because a slash precedes the colon. A missing
        // colon gives -1.
        const auto colon = reference.indexOfChar (':');

        if (colon < 1 || ! juce::CharacterFunctions::isLetter (reference[0]))
            return false;

        return reference.substring (0, colon).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
    }
}

ServiceStream::ServiceStream (juce::URL r, bool p, int t)
    : request (std::move (r)), post (p), timeoutMs (t)
{
}

ServiceStream::~ServiceStream() = default;

void ServiceStream::cancel()
{
    cancelled = true;

    const juce::ScopedLock sl (lock);
    if (stream != nullptr)
        stream->cancel();
}

bool ServiceStream::connect (juce::WebInputStream::Listener* listener)
{
    auto address = request;
    auto withBody = post;

    for (int redirects = 0;; ++redirects)
    {
        auto next = std::make_unique<juce::WebInputStream> (address, withBody);
        next->withConnectionTimeout (timeoutMs).withNumRedirectsToFollow (0);

        {
            // The flag is tested and the new stream published in one locked step, so cancel()
            // either prevents this round or reaches its stream. The old stream ends up in next and
            // is destroyed after the lock is released.
            const juce::ScopedLock sl (lock);
            if (cancelled)
            {
                error = "cancelled";
                return false;
            }

            std::swap (stream, next);
        }

        next.reset();   // the answer that led here

        // A GET's query is kept because a Location of just a fragment resolves to it; a POST's
        // fields stay out.
        const auto from = address.toString (! withBody);

        if (! stream->connect (listener) || cancelled)
        {
            error = cancelled ? juce::String ("cancelled") : "no connection to " + from.upToFirstOccurrenceOf ("?", false, false);
            return false;
        }

        status = stream->getStatusCode();
        const auto location = stream->getResponseHeaders()["Location"].trim();

        if (! isFollowedRedirect (status) || location.isEmpty())
            return true;

        // Five redirects are followed, which makes six requests; a sixth redirect ends here.
        if (redirects == maxRedirects)
        {
            error = "more than " + juce::String (maxRedirects) + " redirects from " + request.toString (false);
            return false;
        }

        const auto to = resolveLocation (from, location);

        if (to.isEmpty())
        {
            error = "a redirect to " + location.quoted() + ", which is no address, is refused";
            return false;
        }

        // Parsing would split the query into fields and encode them anew; the text has to go out
        // as the service spelled it.
        const auto target = juce::URL::createWithoutParsing (to);

        if (! ServiceEndpoint::isAllowedRedirect (address, target))
        {
            error = "a redirect to " + to + " is refused: only https, or http to this machine, is followed, and never from https to http";
            return false;
        }

        // A 307 or 308 repeats the request as it was; the others go on as a GET (301 and 302
        // keep a GET a GET), as browsers and curl do.
        const auto repeated = withBody && (status == 307 || status == 308);
        // withNewDomainAndPath() keeps fields, files and body. Once withBody is false it stays
        // false, so a later 307 repeats a GET.
        address = repeated ? address.withNewDomainAndPath (to) : target;
        withBody = repeated;
    }
}

juce::String ServiceStream::resolveLocation (const juce::String& from, const juce::String& location)
{
    const auto reference = location.upToFirstOccurrenceOf ("#", false, false);

    for (auto p = reference.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= ' ' || *p >= 0x7f)
            return {};

    if (startsWithScheme (reference))
        return reference;

    // For host h with path /a/b and query ?q=1, authority is "h" and path "/a/b". The reference
    // "c" then gives /a/c, "?p=2" gives /a/b?p=2, and an empty one /a/b?q=1.
    const auto scheme = from.upToFirstOccurrenceOf ("://", false, false);
    const auto afterScheme = from.fromFirstOccurrenceOf ("://", false, false);
    const auto authority = afterScheme.initialSectionNotContaining ("/?#");
    const auto origin = scheme + "://" + authority;
    const auto pathAndQuery = afterScheme.substring (authority.length()).upToFirstOccurrenceOf ("#", false, false);
    const auto path = pathAndQuery.upToFirstOccurrenceOf ("?", false, false);

    // Must come before the single-slash test, which would also match: "//other/x" names a new host
    // and keeps just the scheme.
    if (reference.startsWith ("//"))
        return scheme + ":" + reference;

    if (reference.startsWithChar ('/'))
        return origin + reference;

    if (reference.isEmpty())
        return origin + pathAndQuery;

    if (reference.startsWithChar ('?'))
        return origin + path + reference;

    // A relative path names a file beside the last segment of the path; curl takes out the
    // dot segments it may hold.
    return origin + (path.isEmpty() ? juce::String ("/") : path.upToLastOccurrenceOf ("/", true, false)) + reference;
}
