#pragma once

#include <juce_core/juce_core.h>

/** Whether windows can be shown. Without an X display (CI, a headless render) JUCE cannot make
    a window; messages then go to the log instead. */
inline bool isDisplayAvailable()
{
   #if JUCE_LINUX || JUCE_BSD
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
   #else
    return true;
   #endif
}
