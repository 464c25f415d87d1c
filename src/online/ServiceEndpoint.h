#pragma once

#include <juce_core/juce_core.h>

/** Where the maker's service is, and which addresses the client may fetch from.

    The base address comes from the environment variable LUMENARA_SERVICE_URL when it is set
    (even to an empty text), else from the "serviceURL" system setting. It must be https, or
    plain http to this machine, where only a local stand-in can answer; anything else, and an
    empty text, leaves the client without a service: every request is then refused at once
    with a reason instead of being sent.

    Thread-safe: the setting is read once per process, the environment at every call. */
namespace ServiceEndpoint
{
    /** The base address ending in "/", or empty when there is no usable service. */
    juce::String getBase();

    /** The address of an endpoint path such as "customer/login/"; empty without a service. */
    juce::URL forPath (const juce::String& endpointPath);

    /** Why there is no usable service (empty when there is one). */
    juce::String whyUnavailable();

    /** Addresses the client may contact: https anywhere, http only on this machine. */
    bool isAllowedAddress (const juce::URL&);

    /** Whether a redirect from one address may be followed to another: the new address must
        be one the client may contact, and a redirect never leads from https to plain http,
        not even on this machine. */
    bool isAllowedRedirect (const juce::URL& from, const juce::URL& to);

    /** Whether the address names this machine (127.x.x.x, ::1 or localhost). */
    bool isLoopback (const juce::URL&);

    /** The address that stands for "no user signed in" (the "placeholderEmail" setting). */
    const juce::String& getPlaceholderEmail();
}
