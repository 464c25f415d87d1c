#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

/** The client of the maker's online service that every processor embeds. No service endpoint
    is configured in this build, so requests answer with an empty tree; a crash log left by an
    earlier run is noted for sending (the log stays on disk until it has been sent). */
class API_Adaptor : public juce::ChangeBroadcaster
{
public:
    API_Adaptor();

    void setUserData (juce::ValueTree userDataTree) { userData = userDataTree; }

    /** The signed-in user's account data from "registration/get_user_info/"; an invalid tree
        while no service is reachable. */
    juce::ValueTree get_VQ_UserInfo (const juce::String& email, bool synchronous);

    /** A crash report from the last run waits to be sent. */
    bool hasPendingCrashLog() const noexcept { return pendingCrashLog; }

private:
    juce::ValueTree userData;
    bool pendingCrashLog = false;

    JUCE_DECLARE_NON_COPYABLE (API_Adaptor)
};
