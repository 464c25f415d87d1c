#pragma once

#include "API_Adaptor.h"

/** A service client for fire-and-forget requests (the usage ping of a new editor): made with
    new, it deletes itself on the message thread once its worker has finished, dropping
    whatever is still queued. One on which nothing was ever queued goes at shut-down. */
class API_Adaptor_Deleting : public API_Adaptor,
                             private juce::DeletedAtShutdown
{
protected:
    void threadComplete() override { delete this; }
};
