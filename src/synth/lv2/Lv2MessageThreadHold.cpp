// JUCE's plug-in message thread is declared with the X11 headers, whose names (Window, Screen,
// ...) clash with the product's own: this file includes nothing of the product.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "Lv2MessageThreadHold.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

struct Lv2MessageThreadHold::Held
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::SharedResourcePointer<juce::MessageThread> messageThread;
};

Lv2MessageThreadHold::Lv2MessageThreadHold() : held (std::make_unique<Held>()) {}
Lv2MessageThreadHold::~Lv2MessageThreadHold() = default;
