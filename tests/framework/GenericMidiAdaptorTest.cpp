/*
 * Checks how the adaptor tells Launchpad models by port name and which SysEx frames it queues to
 * light their pads. The fixture links a list of parameters, a test picks the model and links a
 * collector, and drain takes out the queued frames for comparison byte by byte. Linking the
 * collector already queues a frame on the models that take them, so tests count it or drain it
 * first. Models differ in header, entry size and LED numbers, and the initial model queues
 * nothing.
 */
#include "framework/GenericMidiAdaptor.h"

#include <gtest/gtest.h>

namespace genericMidiAdaptorTest
{
namespace
{
    /** Every SysEx frame the adaptor queued, as the bytes between F0 and F7. */
    std::vector<std::vector<juce::uint8>> drain (juce::MidiMessageCollector& collector)
    {
        juce::MidiBuffer buffer;
        // Takes the messages out of the collector, so the next call sees only what was queued
        // since.
        collector.removeNextBlockOfMessages (buffer, 512);

        std::vector<std::vector<juce::uint8>> frames;
        for (const auto m : buffer)
        {
            const auto message = m.getMessage();
            if (message.isSysEx())
                frames.emplace_back (message.getSysExData(), message.getSysExData() + message.getSysExDataSize());
        }
        return frames;
    }

    // Scales each channel to 0..63 and cuts off the fraction: 0x80 gives 31.6 and so 31. The
    // values fit the seven bits of a MIDI data byte.
    std::vector<juce::uint8> rgb (juce::Colour c)
    {
        return { (juce::uint8) (c.getFloatRed() * 63.0f), (juce::uint8) (c.getFloatGreen() * 63.0f),
                 (juce::uint8) (c.getFloatBlue() * 63.0f) };
    }

    // Does no range check; the tests assert the frame's size first.
    std::vector<juce::uint8> bytesAt (const std::vector<juce::uint8>& frame, size_t at)
    {
        return { frame[at], frame[at + 1], frame[at + 2] };
    }

    /** Parameters that light the pads: 100 entries, every fifth one missing. */
    class LaunchpadAdaptor : public ::testing::Test
    {
    protected:
        LaunchpadAdaptor()
        {
            for (int i = 0; i < 100; ++i)
            {
                if (i % 5 == 0)
                {
                    // A null entry keeps the list index equal to i, so p6 is at index 6 although
                    // index 5 has no parameter.
                    list.add (nullptr);
                    continue;
                }

                auto* p = params.add (new MidiParam ("p" + juce::String (i), { 0.0f, 1.0f }));
                p->getParam()->setColor (juce::Colour (0xff3366cc), true);
                // Even entries are on and odd ones off: index 1 is expected dim, index 2 lit.
                p->setParamValue (i % 2 == 0 ? 1.0f : 0.0f);
                list.add (p);
            }

            adaptor.linkParams (list);
        }

        static juce::Colour lit()  { return juce::Colour (0xff3366cc).withBrightness (1.0f).withRotatedHue (0.1f); }
        static juce::Colour dim()  { return juce::Colour (0xff3366cc).withBrightness (0.3f); }
        static juce::Colour grey() { return juce::Colour (0xff808080); }

        // Owns the parameters that list and adaptor point to. Declared first, it is destroyed
        // last, after the adaptor.
        juce::OwnedArray<MidiParam> params;
        juce::Array<MidiParam*> list;
        juce::MidiMessageCollector collector;
        GenericMidiAdaptor adaptor;
    };
}

TEST (GenericMidiAdaptor, ModelsAreToldByPortName)
{
    // The third name holds both Live and standalone and reads as 1, so Live takes precedence.
    // LAUNCHPAD x shows that letter case is ignored.
    const std::pair<const char*, int> cases[] = {
        { "Launchpad Pro Live Port", 1 },
        { "Launchpad Pro MIDI Port", 1 },
        { "Launchpad Pro Live MK3 standalone", 1 },
        { "Launchpad Pro MK3 LPProMK3 MIDIOUT2", 5 },
        { "Launchpad Pro Standalone Port", 3 },
        { "Launchpad Pro MK3", 0 },  // no standalone port: falls through every test
        { "Launchpad MK2", 2 },
        { "LAUNCHPAD x", 4 },
        { "Launchpad Mini", 6 },
        { "Launchpad Mini MK3 Box", 4 },  // an "x" anywhere reads as the X
        { "Some Keyboard", 0 },
    };

    for (auto [name, code] : cases)
        EXPECT_EQ (GenericMidiAdaptor::isValidDeviceType (name), code) << name;
}

TEST_F (LaunchpadAdaptor, LaunchpadProFrameCarriesEveryPad)
{
    adaptor.setDeviceType (GenericMidiAdaptor::launchpadPro);
    adaptor.linkMidiOut (&collector);
    adaptor.refreshPads();

    const auto frames = drain (collector);
    // One frame comes from linking the collector, the other from refreshPads.
    ASSERT_EQ (frames.size(), 2u);

    const auto& first = frames[0];
    // 7 header bytes and 100 pads of 3 colour bytes.
    ASSERT_EQ (first.size(), 307u);
    EXPECT_EQ (std::vector<juce::uint8> (first.begin(), first.begin() + 7),
               (std::vector<juce::uint8> { 0x00, 0x20, 0x29, 0x02, 0x10, 0x0f, 0x00 }));
    EXPECT_EQ (frames[1][6], 0x01);  // later refreshes are not the first

    EXPECT_EQ (bytesAt (first, 7), rgb (grey()));           // pad 0 has no parameter
    EXPECT_EQ (bytesAt (first, 7 + 3 * 1), rgb (dim()));    // value 0: dim, own hue
    EXPECT_EQ (bytesAt (first, 7 + 3 * 2), rgb (lit()));    // value above 0: bright, turned hue
    EXPECT_NE (rgb (dim()), rgb (lit()));
}

TEST_F (LaunchpadAdaptor, GridModelsAddressTheirLeds)
{
    adaptor.setDeviceType (GenericMidiAdaptor::launchpadProMK3);
    adaptor.linkMidiOut (&collector);
    auto frames = drain (collector);
    ASSERT_EQ (frames.size(), 1u);
    // 6 header bytes and 99 entries of 5 bytes: 0x03, the LED number and three colour bytes. The
    // first entry is LED 1, so its colour starts at byte 8.
    ASSERT_EQ (frames[0].size(), 501u);
    EXPECT_EQ (frames[0][5], 0x03);
    EXPECT_EQ (std::vector<juce::uint8> (frames[0].begin() + 6, frames[0].begin() + 8), (std::vector<juce::uint8> { 0x03, 1 }));
    EXPECT_EQ (bytesAt (frames[0], 8), rgb (dim()));

    // Changing the model queues no frame by itself; the single frame below is the one from
    // refreshPads.
    adaptor.setDeviceType (GenericMidiAdaptor::launchpadMK2);
    adaptor.refreshPads();
    frames = drain (collector);
    ASSERT_EQ (frames.size(), 1u);
    const auto& mk2 = frames[0];
    // Entries here have 4 bytes, the LED number and its colour: 72 of them, then 4 more that start
    // at LED 104.
    ASSERT_EQ (mk2.size(), 6u + 4u * (72 + 4));
    EXPECT_EQ (mk2[5], 0x0b);
    EXPECT_EQ (mk2[6], 11);
    EXPECT_EQ (bytesAt (mk2, 7), rgb (dim()));
    EXPECT_EQ (mk2[6 + 4 * 72], 104);
    // Parameter 91 is off, yet its colour is not dimmed: 0xff3366cc comes out as 12, 25, 50.
    EXPECT_EQ (bytesAt (mk2, 7 + 4 * 72), rgb (juce::Colour (0xff3366cc)));  // parameter 91 as it is

    adaptor.setDeviceType (GenericMidiAdaptor::launchpadX);
    adaptor.refreshPads();
    frames = drain (collector);
    ASSERT_EQ (frames.size(), 1u);
    const auto& x = frames[0];
    // The two groups differ in size: 72 entries of 5 bytes, then 4 entries of 4 bytes without the
    // leading 0x03. The second group starts at byte 366 with LED 91.
    ASSERT_EQ (x.size(), 6u + 5u * 72 + 4u * 4);
    EXPECT_EQ (std::vector<juce::uint8> (x.begin() + 6, x.begin() + 8), (std::vector<juce::uint8> { 0x03, 11 }));
    EXPECT_EQ (x[6 + 5 * 72], 91);
}

TEST_F (LaunchpadAdaptor, SinglePadsAndTheLivePort)
{
    adaptor.setDeviceType (GenericMidiAdaptor::launchpadMK2);
    adaptor.linkMidiOut (&collector);
    // Discards the frame that linking queued, so the next drain holds the single pad alone.
    drain (collector);

    adaptor.refreshPadColor (9);
    auto frames = drain (collector);
    ASSERT_EQ (frames.size(), 1u);
    // The argument is not the LED number: 9 comes out as LED 72. The colour 0, 31, 0 is not the
    // parameter's dimmed blue either.
    EXPECT_EQ (frames[0], (std::vector<juce::uint8> { 0x00, 0x20, 0x29, 0x02, 0x18, 0x0b, 72, 0, 31, 0 }));

    // The initial model, the Pro's Live port, takes no frames and keeps the block's MIDI.
    GenericMidiAdaptor live;
    live.linkParams (list);
    live.linkMidiOut (&collector);
    live.refreshPads();
    live.refreshPadColor (0);

    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    live.processMidiOutputs (block, 64);
    EXPECT_EQ (block.getNumEvents(), 1);
    EXPECT_TRUE (drain (collector).empty());

    // Other models hand over the collector's messages instead.
    adaptor.refreshPadColor (0);
    // The block still holds the note from above. One event afterwards, a SysEx, shows that the
    // block's content is replaced, not added to.
    adaptor.processMidiOutputs (block, 64);
    ASSERT_EQ (block.getNumEvents(), 1);
    EXPECT_TRUE ((*block.begin()).getMessage().isSysEx());
}

} // namespace genericMidiAdaptorTest
