#pragma once

#include "MidiParam.h"
#include "MySharedData.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

/** Lights the pads of a Launchpad grid controller in the colours of a list of parameters.

    The colours go out as SysEx messages queued in a juce::MidiMessageCollector, which the
    owner drains into the block's MIDI output (processMidiOutputs). The model is told by the
    owner (setDeviceType, usually from isValidDeviceType of the output port's name); a new
    adaptor stands for the Launchpad Pro's Live port, which takes no colour frames. The owner
    also decides how often to refresh: the timer, once started, refreshes every pad. */
class GenericMidiAdaptor : public juce::Timer
{
public:
    /** Model codes. */
    enum DeviceType
    {
        unsupported = 0,
        launchpadProLive = 1,
        launchpadMK2 = 2,
        launchpadPro = 3,
        launchpadX = 4,
        launchpadProMK3 = 5,
        launchpadMini = 6
    };

    GenericMidiAdaptor();
    ~GenericMidiAdaptor() override;

    /** The model code of a MIDI port name (case-insensitive). */
    static int isValidDeviceType (const juce::String& portName);

    void setDeviceType (int code) noexcept { deviceType = code; }
    int getDeviceType() const noexcept     { return deviceType; }

    /** Which parameter lights which pad depends on the model. Not owned. */
    void linkParams (const juce::Array<MidiParam*>& params);

    /** Resets the collector to the working rate and sends every pad's colour. Not owned. */
    void linkMidiOut (juce::MidiMessageCollector* collector);

    void initLaunchPadPro();
    void refreshPads();

    /** Lights one pad (0 at the top left, 8 to a row) green, on an MK2 or a Launchpad Pro. */
    void refreshPadColor (int pad);

    /** Replaces the buffer's content by the collector's next block of messages; a Launchpad
        Pro's Live port gets nothing, so its buffer is left as it is. */
    void processMidiOutputs (juce::MidiBuffer& buffer, int numSamples);

private:
    void timerCallback() override { refreshPads(); }

    void sendFullRefresh (bool firstRefresh);
    void send (const std::vector<juce::uint8>& data);

    /** The pad colour of a parameter: bright and hue-turned while its value is above 0, dim
        otherwise; grey without a parameter. */
    juce::Colour padColourOf (int index) const;
    /** The parameter's own colour, for the side buttons; grey without a parameter. */
    juce::Colour plainColourOf (int index) const;
    MidiParam* paramAt (int index) const;

    int deviceType = launchpadProLive;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::MidiMessageCollector* midiOut = nullptr;
    juce::Array<MidiParam*> linkedParams;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericMidiAdaptor)
};
