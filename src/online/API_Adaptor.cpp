#include "API_Adaptor.h"

#include "framework/CrashLog.h"

API_Adaptor::API_Adaptor()
    : pendingCrashLog (CrashLog::readPendingReport().isNotEmpty())
{
}

juce::ValueTree API_Adaptor::get_VQ_UserInfo (const juce::String&, bool)
{
    return {};
}
