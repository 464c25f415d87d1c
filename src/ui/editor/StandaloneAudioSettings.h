#pragma once

#include <functional>

/** How the Standalone application shows its audio and MIDI device settings. The application
    sets it when it starts; inside a plug-in host it stays empty, since the host owns the
    devices. Message thread only. */
std::function<void()>& standaloneAudioSettings();
