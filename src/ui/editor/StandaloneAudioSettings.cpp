/*
 * Keeps one shared callback in a function-local static, built on first use, so even another file's
 * static initialiser can set it.
 */
#include "StandaloneAudioSettings.h"

std::function<void()>& standaloneAudioSettings()
{
    static std::function<void()> show;
    return show;
}
