#include "ui/style/MidiLearnerUI.h"
#include "ui/style/MidiMonitorView.h"

#include "WidgetTestSupport.h"

namespace midiMonitorTest
{
using namespace lumenara::test;

namespace
{
    /** Pixels of a band of rows drawn in (nearly) a colour. */
    int pixelsLike (const juce::Image& image, juce::Colour c, int top, int height)
    {
        int n = 0;
        for (int y = top; y < top + height; ++y)
            for (int x = 4; x < image.getWidth() - 4; ++x)
                n += coloursClose (image.getPixelAt (x, y), c, 24) ? 1 : 0;
        return n;
    }

    int difference (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    }

    /** How close the strongest ink of a band comes to the text colour, from 0 (background) to
        1 (the text colour itself). */
    float inkStrength (juce::Component& c, const juce::Image& image, int top, int height)
    {
        const auto background = c.findColour (StyleSheet::deepBackgroundColourId);
        const auto full = (float) difference (c.findColour (StyleSheet::textColourId), background);
        int strongest = 0;
        for (int y = top; y < top + height; ++y)
            for (int x = 4; x < image.getWidth() - 4; ++x)
                strongest = juce::jmax (strongest, difference (image.getPixelAt (x, y), background));
        return (float) strongest / full;
    }
}

TEST (MidiMonitorView, DrawsMessagesLikeThePickedOneInTheAccentColour)
{
    defaultStyle();
    juce::SharedResourcePointer<MySharedData> shared;
    MidiMonitorView monitor;
    monitor.setSize (300, 220);

    // Newest first: row 0 controller 7 on channel 1, row 1 the same on channel 2, row 2 a note.
    shared->midiMonitor.add (juce::MidiMessage::noteOn (1, 7, 0.5f));
    shared->midiMonitor.add (juce::MidiMessage::controllerEvent (2, 7, 10));
    shared->midiMonitor.add (juce::MidiMessage::controllerEvent (1, 7, 100));
    click (monitor, { 20.0f, 5.0f });
    ASSERT_TRUE (monitor.getSelected().isController());

    const auto image = snapshot (monitor);
    const auto accent = monitor.findColour (StyleSheet::accentColourId);
    EXPECT_GT (pixelsLike (image, accent, 2, 18), 0);
    EXPECT_EQ (pixelsLike (image, accent, 22, 18), 0);  // another channel
    EXPECT_EQ (pixelsLike (image, accent, 42, 18), 0);  // a note with the same number
    EXPECT_GT (inkStrength (monitor, image, 22, 18), 0.8f);
}

TEST (MidiMonitorView, ALowMonitorShowsOnlyTheNewestMessage)
{
    defaultStyle();
    juce::SharedResourcePointer<MySharedData> shared;
    MidiMonitorView monitor;
    monitor.setSize (300, 24);
    shared->midiMonitor.add (juce::MidiMessage::controllerEvent (1, 7, 100));

    // In the full text colour: a message, not the faded placeholder.
    const auto image = snapshot (monitor);
    EXPECT_GT (inkStrength (monitor, image, 3, 18), 0.8f);
}

//==============================================================================
TEST (MidiLearnerUI, ShowsTheLearnStateOfItsParameter)
{
    defaultStyle();
    MidiParam param ("Cutoff Frequency", { 0.0f, 1.0f });
    MidiLearnerUI panel (&param);

    EXPECT_EQ (panel.getWidth(), 300);
    EXPECT_EQ (panel.getLearnButton().getBounds(), juce::Rectangle<int> (0, 0, 40, 75));
    EXPECT_EQ (panel.getClearButton().getBounds(), juce::Rectangle<int> (0, 75, 40, 75));
    EXPECT_EQ (panel.getStateText(), "not mapped");
    EXPECT_GT (paintedPixels (snapshot (panel)), 0);

    panel.getLearnButton().onClick();
    EXPECT_TRUE (param.isMidiLearnEnabled());
    EXPECT_EQ (panel.getStateText(), "Learning");

    const auto cc = juce::MidiMessage::controllerEvent (1, 21, 64);
    param.mapMidiCommand (MidiMessageParsed (cc, juce::String()));
    EXPECT_FALSE (param.isMidiLearnEnabled());
    EXPECT_EQ (panel.getStateText(), cc.getDescription());

    panel.getClearButton().onClick();
    EXPECT_FALSE (param.isMappedToMidi());
    EXPECT_EQ (panel.getStateText(), "not mapped");

    // Without a parameter the buttons do nothing and nothing is drawn.
    panel.setParam (nullptr);
    panel.getLearnButton().onClick();
    EXPECT_EQ (panel.getStateText(), "");
}

} // namespace midiMonitorTest
