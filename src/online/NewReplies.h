#pragma once

#include "API_Adaptor.h"

/** For a listener of a service client that handles each reply of an endpoint once: the
    client's cache hands every reply it holds out again with each change message. */
namespace NewReplies
{
    /** The replies the client hands out (getResponsesToConsume) to one endpoint path, as
        ServiceEndpoint::forPath names it, that came after the serial lastSeen, oldest first;
        lastSeen becomes the newest of them. The client's thread rules apply. */
    juce::Array<API_Adaptor::Response> to (API_Adaptor& client, const juce::String& endpointPath, int& lastSeen);
}
