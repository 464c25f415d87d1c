// Searches of the store and the client's current search with its paging.

#include "API_Adaptor.h"

#include "ServiceEndpoint.h"

namespace
{
    // Shared by searchAddress() and viewPack(), so both name the same platform to the service.
    const juce::String platformName ("Lumenara Synth");

    /** "artist" by number when there is one, else by name. */
    juce::URL withArtist (const juce::URL& url, const SearchParameters& p)
    {
        // The number wins when both are given. An `artistId` of -1 stands for no number, and with
        // no name either the address comes back unchanged.
        if (p.artistId != -1)
            return url.withParameter ("artist", juce::String (p.artistId));
        if (p.artistName.isNotEmpty())
            return url.withParameter ("artist", p.artistName);
        return url;
    }

    // Leaves the parameter out altogether rather than sending it empty. The address passed in is
    // not changed, so callers must use the returned one.
    juce::URL withIfNotEmpty (const juce::URL& url, const juce::String& name, const juce::String& value)
    {
        return value.isNotEmpty() ? url.withParameter (name, value) : url;
    }

    /** A clip or pack search's address: its words and the platform asking. */
    juce::URL searchAddress (const juce::String& path, const SearchParameters& p)
    {
        return ServiceEndpoint::forPath (path)
            .withParameter ("search", p.searchText)
            .withParameter ("searchPlatform", platformName);
    }

    /** What ends a clip or pack search's address: the artist, kind and genre asked for and the
        user's address, each only when given. */
    juce::URL withSearchFilters (juce::URL url, const SearchParameters& p, const juce::String& email)
    {
        url = withArtist (url, p);
        url = withIfNotEmpty (url, "type", p.type);
        url = withIfNotEmpty (url, "genre", p.genre);
        return withIfNotEmpty (url, "email", email);
    }

    /** The current search becomes the first page of a pack's items. */
    void showPack (SearchParameters& search, int packId, SearchParameters::SearchType kind)
    {
        // With the pack's number and kind stored here, a later refreshSearch() on these parameters
        // asks for items of this pack. The search words are cleared because they found the pack
        // and would otherwise narrow its items.
        search.packId = packId;
        search.page = 0;
        search.pageCount = 1;
        search.kind = kind;
        search.searchText = {};
    }
}

juce::String API_Adaptor::withoutMakerPrefix (const juce::String& productName)
{
    // Takes off one leading prefix, space included: "VQ Grain" becomes "Grain", while "VQGrain"
    // and "vq Grain" stay as they are.
    return productName.startsWith ("VQ ") ? productName.substring (3) : productName;
}

juce::String API_Adaptor::formatNumber (float value)
{
    // "%g" drops needless zeros and keeps six significant digits: 120.0f gives "120", 92.5f gives
    // "92.5".
    return juce::String::formatted ("%g", (double) value);
}

// The parameters come by value because nextPageOfSearchResults() passes the member itself. The
// copy is stored after reset(), so the search asked for stands whatever reset() does to the
// member.
void API_Adaptor::refreshSearch (SearchParameters parameters, bool clear)
{
    if (clear)
        reset();

    searchParameters = parameters;

    switch (searchParameters.kind)
    {
        case SearchParameters::audioClipSearch:   searchAudio (searchParameters); break;
        case SearchParameters::audioPackSearch:   searchPacks (searchParameters); break;
        case SearchParameters::presetSearch:      searchForPresets (searchParameters); break;
        case SearchParameters::presetPackSearch:  searchPresetPacks (searchParameters); break;
        // Parameters of another kind are kept as the current search, but no request goes out.
        default: break;
    }
}

void API_Adaptor::nextPageOfSearchResults()
{
    // Stops at the last known page: with `pageCount` 3, page 2 moves on to 3 and page 3 does
    // nothing.
    if (searchParameters.page >= searchParameters.pageCount)
        return;

    ++searchParameters.page;
    // False keeps reset() from running between two pages of one search.
    refreshSearch (searchParameters, false);
}

void API_Adaptor::searchAudio (SearchParameters p)
{
    // Stored before the service is checked, so the search is the current one even when the request
    // is refused.
    searchParameters = p;

    const juce::String path ("audioclip/search_audio/");
    if (refuseWithoutService (path + ": " + p.searchText))
        return;

    auto url = searchAddress (path, p);

    // The pack's number, when there is one, takes the place of its name; the two are never sent
    // together.
    if (p.packId != -1)
        url = url.withParameter ("pack_id", juce::String (p.packId));
    else
        url = withIfNotEmpty (url, "pack_name", p.packName);

    // The page goes along only once a page count of at least 1 is set.
    if (p.pageCount >= 1)
        url = url.withParameter ("page", juce::String (p.page));
    // Each tempo limit counts only from its own threshold up and is judged by itself: a `bpmLow`
    // of 79.5 is left out, 80 is sent as "80".
    if (p.bpmLow >= 80.0f)
        url = url.withParameter ("bpm_low", formatNumber (p.bpmLow));
    if (p.bpmHigh >= 85.0f)
        url = url.withParameter ("bpm_high", formatNumber (p.bpmHigh));

    addRequest (withSearchFilters (url, p, userEmail()), apiCall, {}, path + ": " + p.searchText);
}

void API_Adaptor::searchPacks (SearchParameters p)
{
    searchParameters = p;

    const juce::String path ("pack/search/");
    if (refuseWithoutService (path + ": " + p.searchText))
        return;

    // A search in flight is of no use any more; its reply would arrive after this one's.
    abandonCurrentCall();

    auto url = searchAddress (path, p);

    if (p.pageCount >= 1)
        url = url.withParameter ("page", juce::String (p.page));
    // Here zero alone means no limit, so a tempo of 60 is sent, which searchAudio() would leave
    // out as a lower or upper limit.
    if (p.bpmLow != 0.0f)
        url = url.withParameter ("bpm_low", formatNumber (p.bpmLow));
    if (p.bpmHigh != 0.0f)
        url = url.withParameter ("bpm_high", formatNumber (p.bpmHigh));

    addRequest (withSearchFilters (url, p, userEmail()), apiCall, {}, path + ": " + p.searchText);
}

// Lists a pack's clips without going through refreshSearch(). The current search changes only at
// the end, so a refusal by the service check leaves it as it was.
void API_Adaptor::viewPack (int packId, int page)
{
    const juce::String path ("audioclip/search_audio/");
    if (refuseWithoutService (path + ": pack " + juce::String (packId)))
        return;

    // Comes after the service check, so a refused view does not cost the user a call that is still
    // running.
    abandonCurrentCall();

    auto url = ServiceEndpoint::forPath (path)
                   .withParameter ("pack", juce::String (packId))
                   .withParameter ("search", {})
                   .withParameter ("searchPlatform", platformName)
                   .withParameter ("page", juce::String (page));

    addRequest (withIfNotEmpty (url, "email", userEmail()), apiCall, {}, path + ": pack " + juce::String (packId));

    // The address is complete by now, so clearing the search words and page here cannot affect the
    // request just queued.
    showPack (searchParameters, packId, SearchParameters::audioClipSearch);
}

void API_Adaptor::searchForPresets (SearchParameters p)
{
    searchParameters = p;

    const juce::String path ("presets/get_presets/");
    if (refuseWithoutService (path + ": " + p.productName))
        return;

    // Product, address and page are always sent, even when empty, while the pack, the words and
    // the ownership filter below go only when set.
    auto url = ServiceEndpoint::forPath (path)
                   .withParameter ("product_name", p.productName)
                   .withParameter ("user_email", userEmail())
                   .withParameter ("page", juce::String (p.page));

    if (p.packId != -1)
        url = url.withParameter ("pack_id", juce::String (p.packId));

    url = withIfNotEmpty (url, "search", p.searchText);

    // Asked for by its presence: without `ownedOnly` the parameter is absent rather than "0".
    if (p.ownedOnly)
        url = url.withParameter ("owned_only", "1");

    addRequest (url, apiCall, {}, path + ": " + p.productName);
}

// Sends the page whatever `pageCount` holds, unlike searchPacks(), and leaves a running call
// alone.
void API_Adaptor::searchPresetPacks (SearchParameters p)
{
    searchParameters = p;

    const juce::String path ("presets/search_packs/");
    if (refuseWithoutService (path + ": " + p.searchText))
        return;

    const auto url = ServiceEndpoint::forPath (path)
                         .withParameter ("search", p.searchText)
                         .withParameter ("product_name", p.productName)
                         .withParameter ("page", juce::String (p.page));

    addRequest (withIfNotEmpty (url, "email", userEmail()), apiCall, {}, path + ": " + p.searchText);
}

// The preset counterpart of viewPack(): it asks for the first page without a product name, then
// makes the pack the current search so that refreshSearch() takes the preset branch.
void API_Adaptor::viewPresetPackItems (int packId)
{
    const juce::String path ("presets/get_presets/");
    if (refuseWithoutService (path + ": pack " + juce::String (packId)))
        return;

    abandonCurrentCall();

    const auto url = ServiceEndpoint::forPath (path)
                         .withParameter ("pack_id", juce::String (packId))
                         .withParameter ("search", {})
                         .withParameter ("page", "1");

    addRequest (withIfNotEmpty (url, "user_email", userEmail()), apiCall, {}, path + ": pack " + juce::String (packId));

    showPack (searchParameters, packId, SearchParameters::presetSearch);
}

// Leaves `searchParameters` alone, so a check in the background does not disturb the search on
// show. The request carries the shortened product name, the failure text the full one.
void API_Adaptor::checkOnlineForPresets (const juce::String& productName)
{
    const juce::String path ("presets/get_presets/");
    if (refuseWithoutService (path + ": " + productName))
        return;

    addRequest (ServiceEndpoint::forPath (path)
                    .withParameter ("product_name", withoutMakerPrefix (productName))
                    .withParameter ("page", "1"),
                apiCall, {}, path + ": " + productName);
}

// Takes its filters from a tree instead of SearchParameters and does not become the current
// search, so nextPageOfSearchResults() will not continue it.
void API_Adaptor::searchForPresets (const juce::String& productName, const juce::ValueTree& properties)
{
    const juce::String path ("presets/get_presets/");
    if (refuseWithoutService (path + ": " + productName))
        return;

    auto url = ServiceEndpoint::forPath (path)
                   .withParameter ("product_name", productName)
                   .withParameter ("user_email", userEmail());

    // Each property turns into a parameter of the same name: `genre` set to "Bass" is sent as
    // genre=Bass. Properties with empty text are skipped.
    for (int i = 0; i < properties.getNumProperties(); ++i)
    {
        const auto name = properties.getPropertyName (i);
        url = withIfNotEmpty (url, name.toString(), properties[name].toString());
    }

    addRequest (url, apiCall, {}, path + ": " + productName);
}

// Hands the response back to the caller instead of queueing through addRequest(). When the service
// is refused, that is a default-made Response, so callers must be ready for one without a pack
// list.
API_Adaptor::Response API_Adaptor::getPackList (const juce::String& productName, bool synchronous)
{
    const juce::String path ("presets/list_packs/");
    if (refuseWithoutService (path + ": " + productName))
        return {};

    return makeAPICall (ServiceEndpoint::forPath (path).withParameter ("product", withoutMakerPrefix (productName)), synchronous);
}
