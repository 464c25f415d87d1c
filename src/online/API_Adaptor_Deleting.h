#pragma once

#include "API_Adaptor.h"

/** A service client for fire-and-forget requests (the usage ping of a new editor): made with
    new, it deletes itself on the message thread once its worker has finished, dropping
    whatever is still queued. One on which nothing was ever queued goes at shut-down. */
class API_Adaptor_Deleting : public API_Adaptor,
                             private juce::DeletedAtShutdown
{
public:
    /** The usage ping of an editor that opens, on a client of its own. Message thread. */
    static void sendUsagePing()
    {
        auto* client = new API_Adaptor_Deleting();
        client->pingUsageStats();

        // Nothing to send (the ping went before in this process, or no service is set up):
        // a client without work would otherwise wait for the shut-down, one per editor.
        if (! client->isBusy())
            delete client;
    }

protected:
    void threadComplete() override { delete this; }
};
