/*
 * Picks from the client's replies those for one endpoint with a serial above lastSeen, and raises
 * lastSeen to the highest picked.
 */
#include "NewReplies.h"

#include "ServiceEndpoint.h"

juce::Array<API_Adaptor::Response> NewReplies::to (API_Adaptor& client, const juce::String& endpointPath, int& lastSeen)
{
    const auto path = ServiceEndpoint::forPath (endpointPath).toString (false);
    // Fixed before the loop so order does not matter: from 4, serials 7 then 5 are both taken.
    const auto after = lastSeen;
    juce::Array<API_Adaptor::Response> fresh;

    for (const auto& reply : client.getResponsesToConsume())
    {
        if (reply.serial <= after || reply.url.toString (false) != path)
            continue;

        lastSeen = juce::jmax (lastSeen, reply.serial);
        fresh.add (reply);
    }

    return fresh;
}
