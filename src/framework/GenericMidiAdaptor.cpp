/*
 * Turns the colours of the linked parameters into one SysEx frame per refresh, laid out for the
 * device type, and queues it on the linked collector. A frame is the shared header, the model's
 * command and then the colours, and it reaches the collector through send; processMidiOutputs
 * later moves what is queued into the block's buffer. Parameters are best linked before the
 * collector: linkMidiOut then sends at once, while in the other order nothing goes out until
 * initLaunchPadPro or a refresh is called.
 */
#include "GenericMidiAdaptor.h"

namespace
{
    // Novation's SysEx header, then the command of each model's colour frame.
    constexpr juce::uint8 header[] = { 0x00, 0x20, 0x29, 0x02 };

    const juce::Colour unlinkedColour { 0xff808080 };
    const juce::Colour singlePadColour { 0xff008000 };

    // The conversion rounds down, so 0xff gives 63 and 0x80 gives 31. The limit keeps each byte
    // below 0x80, as SysEx data must be.
    void appendColour (std::vector<juce::uint8>& data, juce::Colour c)
    {
        // Each component 0 to 63.
        for (auto component : { c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue() })
            data.push_back ((juce::uint8) juce::jlimit (0, 63, (int) (component * 63.0f)));
    }

    std::vector<juce::uint8> frame (std::initializer_list<juce::uint8> command)
    {
        std::vector<juce::uint8> data;
        // The longest is the Pro MK3's: 4 header bytes, 2 of command and 99 LEDs of 5 bytes each,
        // 501 in all.
        data.reserve (512);  // room for the longest frame
        for (auto byte : header)
            data.push_back (byte);
        for (auto byte : command)
            data.push_back (byte);
        return data;
    }

    // LED numbers are ten times the row plus the column, with no column 0: from 11 to 89 this
    // drops 20, 30 and so on to 80, and keeps 72.
    bool isGridLed (int n) noexcept { return n % 10 != 0; }
}

GenericMidiAdaptor::GenericMidiAdaptor() = default;

GenericMidiAdaptor::~GenericMidiAdaptor()
{
    // Stopped here because the callback reads members that are already gone when the base class is
    // destroyed.
    stopTimer();
}

int GenericMidiAdaptor::isValidDeviceType (const juce::String& portName)
{
    auto has = [&portName] (const char* part) { return portName.containsIgnoreCase (part); };

    if (has ("Launchpad Pro") && (has ("Live") || has ("Midi Port")))
        return launchpadProLive;

    // The first match wins, so the order matters: MK3 has to be asked before the plain Pro, which
    // would otherwise take those names as well.
    const auto standalonePro = has ("Launchpad") && has ("Pro") && (has ("standalone") || has ("MIDIOUT2"));
    if (standalonePro && has ("MK3"))
        return launchpadProMK3;
    if (standalonePro)
        return launchpadPro;

    if (has ("Launchpad") && has ("MK2"))
        return launchpadMK2;
    if (has ("Launchpad") && has ("X"))
        return launchpadX;
    if (has ("Launchpad") && has ("mini"))
        return launchpadMini;

    return unsupported;
}

void GenericMidiAdaptor::linkParams (const juce::Array<MidiParam*>& params)
{
    linkedParams = params;
}

void GenericMidiAdaptor::linkMidiOut (juce::MidiMessageCollector* collector)
{
    const auto sampleRate = sharedData->getSampleRate();
    if (collector == nullptr || sampleRate <= 0.0)
        return;

    // The collector needs its rate before it is given messages, and a reset drops those it holds,
    // so this comes before the refresh.
    collector->reset (sampleRate);
    midiOut = collector;

    if (! linkedParams.isEmpty())
        sendFullRefresh (true);
}

void GenericMidiAdaptor::initLaunchPadPro()
{
    if (midiOut != nullptr && ! linkedParams.isEmpty())
        sendFullRefresh (true);
}

void GenericMidiAdaptor::refreshPads()
{
    if (! linkedParams.isEmpty())
        sendFullRefresh (false);
}

//==============================================================================
MidiParam* GenericMidiAdaptor::paramAt (int index) const
{
    // juce::Array gives null for an index outside the list, so pads past the last parameter come
    // out grey.
    return linkedParams[index];
}

juce::Colour GenericMidiAdaptor::plainColourOf (int index) const
{
    auto* p = paramAt (index);
    return p != nullptr && p->getParam() != nullptr ? p->getParam()->getColor() : unlinkedColour;
}

juce::Colour GenericMidiAdaptor::padColourOf (int index) const
{
    auto* p = paramAt (index);
    if (p == nullptr || p->getParam() == nullptr)
        return unlinkedColour;

    const auto c = p->getParam()->getColor();
    return p->getParamValue() > 0.0f ? c.withBrightness (1.0f).withRotatedHue (0.1f)
                                     : c.withBrightness (0.3f);
}

void GenericMidiAdaptor::sendFullRefresh (bool firstRefresh)
{
    std::vector<juce::uint8> data;

    switch (deviceType)
    {
        case launchpadPro:
            data = frame ({ 0x10, 0x0f, (juce::uint8) (firstRefresh ? 0x00 : 0x01) });
            // No LED numbers go with these colours, so their order alone places them: a pad
            // without a parameter must still send its grey.
            for (int pad = 0; pad < 100; ++pad)
                appendColour (data, padColourOf (pad));
            break;

        case launchpadMK2:
            data = frame ({ 0x18, 0x0b });
            for (int n = 11; n <= 89; ++n)
            {
                if (! isGridLed (n))
                    continue;
                data.push_back ((juce::uint8) n);
                appendColour (data, padColourOf (n));
            }
            for (int n = 104; n <= 107; ++n)
            {
                data.push_back ((juce::uint8) n);
                // LEDs 104 to 107 take parameters 91 to 94: 104 - 13 = 91.
                appendColour (data, plainColourOf (n - 13));
            }
            break;

        case launchpadX:
            data = frame ({ 0x0c, 0x03 });
            for (int n = 11; n <= 89; ++n)
            {
                if (! isGridLed (n))
                    continue;
                data.push_back (0x03);
                data.push_back ((juce::uint8) n);
                appendColour (data, padColourOf (n));
            }
            for (int n = 91; n <= 94; ++n)
            {
                data.push_back ((juce::uint8) n);
                appendColour (data, plainColourOf (n));
            }
            break;

        case launchpadProMK3:
            data = frame ({ 0x0e, 0x03 });
            for (int led = 1; led <= 99; ++led)
            {
                data.push_back (0x03);
                data.push_back ((juce::uint8) led);
                appendColour (data, padColourOf (led));
            }
            break;

        default:
            return;  // the Live port and the mini take no colour frames
    }

    send (data);
}

void GenericMidiAdaptor::refreshPadColor (int pad)
{
    if (midiOut == nullptr || (deviceType != launchpadMK2 && deviceType != launchpadPro))
        return;

    // Pads count down from the top left, LED rows up from the bottom: pad 10 is row 1, column 2,
    // so LED 81 + 2 - 10 = 73, and pad 63 is LED 18.
    const auto row = pad / 8;
    const auto column = pad - 8 * row;
    const auto led = 81 + column - 10 * row;

    auto data = frame ({ (juce::uint8) (deviceType == launchpadMK2 ? 0x18 : 0x10), 0x0b, (juce::uint8) led });
    appendColour (data, singlePadColour);
    send (data);
}

void GenericMidiAdaptor::send (const std::vector<juce::uint8>& data)
{
    if (midiOut == nullptr)
        return;

    auto message = juce::MidiMessage::createSysExMessage (data.data(), (int) data.size());
    // The collector expects a time stamp other than 0.
    message.setTimeStamp (1.0);
    midiOut->addMessageToQueue (message);
}

void GenericMidiAdaptor::processMidiOutputs (juce::MidiBuffer& buffer, int numSamples)
{
    if (midiOut == nullptr || deviceType == launchpadProLive || numSamples <= 0)
        return;

    // The collector adds to the buffer, so what came in has to be cleared first.
    buffer.clear();
    midiOut->removeNextBlockOfMessages (buffer, numSamples);
}
