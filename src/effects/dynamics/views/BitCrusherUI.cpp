/*
 * Shows and edits a bit crusher: a goniometer, a filter graph and an LFO graph, each framed by
 * narrow knobs that act as its axes. The constructor makes a knob for every parameter and
 * registers for changes; each change then ends in `refreshUI`, which picks the filter graph's
 * vertical axis, sets the noise switch and lays everything out again. `resized` has two modes:
 * below the default size only the goniometer is visible, otherwise the full layout is used. The
 * processor must outlive the editor, which unregisters from it on destruction.
 */
#include "BitCrusherUI.h"

#include "modulation/WaveGenMod.h"
#include "ui/style/StyleSheet.h"

namespace BitCrusherUIDetail
{
    constexpr int strip = 15;

    /** The generator of the crusher's LFO; a fresh one while the slots are being rebuilt. */
    WaveGenerator::Ptr lfoGeneratorOf (const BitCrusherProcessor& processor)
    {
        // The cast gives null when the slot holds no LFO or another kind of modulator; the fresh
        // generator then keeps the graph from being handed a null one.
        if (auto* lfo = dynamic_cast<WaveGenMod*> (processor.getFilterLFO().get()))
            return lfo->generator;

        return new WaveGenerator();
    }
}

BitCrusherUI::BitCrusherUI (BitCrusherProcessor* p)
    : goniometer (p->displayQueueL, p->displayQueueR),
      processor (p)
{
    using namespace BitCrusherUIDetail;
    using Index = BitCrusherProcessor::ParameterIndex;

    getProperties().set ("miniview", true);   // below its size the goniometer fills the window

    // The switches without a knob of their own ("Enabled", "Noise Mode", the filter's) are
    // worked elsewhere: the slot, the noise switch.
    for (int i = 0; i < processor->getNumParams(); ++i)
    {
        // A knob is made even for parameters that are not shown, so that `knobs[i]` always belongs
        // to parameter i and can be looked up through `ParameterIndex`.
        auto* knob = knobs.add (new VQ_Slider (processor->getControlParameter (i)));
        const auto placed = i != Index::enabledIndex && i != Index::noiseModeIndex && i != Index::filterEnabledIndex
                            && i != Index::filterMixIndex;
        if (placed)
            addAndMakeVisible (knob);
    }

    filterGraph.reset (processor->getNoiseFilter().createFilterGraph());
    filterGraph->linkXY (processor, Index::filterFreqIndex, Index::filterResIndex);
    filterGraph->getShapeBox().setVisible (true);
    filterGraph->getShapeBox().toFront (false);
    filterGraph->fadeOnHover = true;
    filterGraph->refreshUI();
    addAndMakeVisible (*filterGraph);

    lfoGraph = std::make_unique<WaveGeneratorGraph> (lfoGeneratorOf (*processor));
    lfoGraph->linkXY (processor, Index::lfoFreqIndex, Index::lfoAmpIndex);
    addAndMakeVisible (*lfoGraph);
    lfoGraph->refreshUI();
    lfoGraph->getWaveCombo().setVisible (true);

    addAndMakeVisible (goniometer);
    // Horizontal drags change the bits and vertical ones the rate reduction, matching the knobs
    // `resized` puts under and beside it.
    goniometer.linkXY (processor, Index::bitsIndex, Index::rateReductionIndex);

    // Without a default style the icons keep empty paths, and the button still works.
    if (auto* style = StyleSheet::getDefault())
    {
        noiseOffIcon.setPath (style->plusIcon.getPath());
        noiseOnIcon.setPath (style->smallCrossIcon.getPath());
    }

    noiseOffIcon.setStrokeFill (juce::Colours::orange.withSaturation (0.4f));
    noiseOnIcon.setStrokeFill (juce::Colours::lightgreen);
    for (auto* icon : { &noiseOffIcon, &noiseOnIcon })
    {
        icon->setStrokeThickness (2.0f);
        icon->setFill (juce::Colours::transparentBlack);
    }

    // The button makes its own copies of the images, so paths, strokes and fills have to be
    // finished by now. The first image shows the off state, the last one the on state.
    noiseButton.setImages (&noiseOffIcon, nullptr, nullptr, nullptr, &noiseOnIcon);
    noiseButton.addListener (this);
    noiseButton.setWantsKeyboardFocus (false);
    noiseButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    // The button flips its state before it calls its listeners, so `buttonClicked` already reads
    // the new one.
    noiseButton.setClickingTogglesState (true);
    noiseButton.setTooltip ("Noise Mode: shape the noise by the signal");
    addAndMakeVisible (noiseButton);

    // Short names along the graphs' edges.
    const std::pair<int, const char*> names[] { { Index::rateReductionIndex, "Rate Redux" }, { Index::filterResIndex, "Res" },
                                                { Index::filterFreqIndex, "Freq" }, { Index::filterGainIndex, "Gain" },
                                                { Index::lfoAmpIndex, "%" }, { Index::lfoFreqIndex, "Freq" },
                                                { Index::lfoSkewIndex, "Skew" }, { Index::lfoPhaseIndex, "Phase" } };
    for (const auto& [index, name] : names)
    {
        if (knobs[index]->getName() != name)
            knobs[index]->setName (name);
        knobs[index]->refreshLabel();
    }

    // The processor tells of scene loads, the filter of new shapes; the host's moves of
    // "Noise Mode" come from the parameter itself.
    processor->addChangeListener (this);
    processor->getNoiseFilter().addChangeListener (this);
    processor->getControlParameter (BitCrusherProcessor::noiseModeIndex)->addChangeListener (this);

    // Comes after everything is built, because the layout touches all the graphs and knobs. This
    // first pass may still see an empty size and take the compact branch; `setSize` then brings
    // the full layout.
    refreshUI();
    setSize (defaultWidth, defaultHeight);
}

// Mirrors the registrations in the constructor. The processor, its filter and the parameter can
// live on after the editor, and would otherwise call a deleted object.
BitCrusherUI::~BitCrusherUI()
{
    processor->removeChangeListener (this);
    processor->getNoiseFilter().removeChangeListener (this);
    processor->getControlParameter (BitCrusherProcessor::noiseModeIndex)->removeChangeListener (this);
    noiseButton.removeListener (this);
}

// Decides which parameter is the filter graph's vertical axis. `refreshUI` uses it for the link
// and `layOutGraphs` for the knobs, so graph and strip always agree.
bool BitCrusherUI::filterGainOn() const
{
    const auto* gain = processor->getControlParameter (BitCrusherProcessor::filterGainIndex);
    return gain != nullptr && gain->isEnabled();
}

void BitCrusherUI::refreshUI()
{
    filterGraph->linkXY (processor, BitCrusherProcessor::filterFreqIndex,
                         filterGainOn() ? BitCrusherProcessor::filterGainIndex : BitCrusherProcessor::filterResIndex);
    // Set without notification, so that showing the parameter's value does not count as a click
    // and write it back.
    noiseButton.setToggleState (processor->getControlParameter (BitCrusherProcessor::noiseModeIndex)->getParamValue() != 0.0f,
                                juce::dontSendNotification);
    // Called directly because the gain's state can change which knobs are shown while the window
    // keeps its size.
    resized();
}

// All three sources share this one reaction, so the sender does not matter.
void BitCrusherUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshUI();
}

void BitCrusherUI::buttonClicked (juce::Button* button)
{
    if (button == &noiseButton)
        processor->getControlParameter (BitCrusherProcessor::noiseModeIndex)->setParamValue (noiseButton.getToggleState() ? 1.0f : 0.0f);
}

//==============================================================================
void BitCrusherUI::resized()
{
    using namespace BitCrusherUIDetail;
    using Index = BitCrusherProcessor::ParameterIndex;

    const auto w = getWidth(), h = getHeight();

    const auto compact = w < defaultWidth || h < defaultHeight;
    // The full layout first shows every child; whatever should stay hidden has to be hidden again
    // after this loop.
    for (auto* child : getChildren())
        child->setVisible (compact ? child == &goniometer : true);

    if (compact)
    {
        goniometer.setBounds (getLocalBounds());
        goniometer.toFront (false);
        return;
    }

    // These four were never added as children, so the loop above does not reach them.
    for (auto index : { Index::enabledIndex, Index::noiseModeIndex, Index::filterEnabledIndex, Index::filterMixIndex })
        knobs[index]->setVisible (false);

    // The goniometer is a square with side g, leaving one strip on its left and one below. For h =
    // 300, g is 285, and the graphs start at x0 = 25 + 285 + 100 + 25 = 435.
    const auto g = h - strip;
    goniometer.setBounds (strip, 0, g, g);
    knobs[Index::rateReductionIndex]->setBounds (0, 0, strip, g);
    knobs[Index::bitsIndex]->setBounds (strip, g, g, strip);

    knobs[Index::noiseIndex]->setBounds (25 + g, h / 12, h / 3, h / 3);
    knobs[Index::spreadIndex]->setBounds (25 + g, h / 12 + h / 2, h / 3, h / 3);

    const auto x0 = 25 + g + h / 3 + 25;
    noiseButton.setBounds (w - 64, 0, 40, 25);
    // The width is chosen so that the graphs end at w - 24, flush with the noise button and 4
    // pixels short of the mix knob.
    layOutGraphs (x0, w - x0 - 24);

    knobs[Index::mixIndex]->setBounds (w - 20, 0, 20, h - strip);
}

void BitCrusherUI::layOutGraphs (int x0, int gw)
{
    using namespace BitCrusherUIDetail;
    using Index = BitCrusherProcessor::ParameterIndex;

    const auto h = getHeight();
    // Starts 2 pixels under the noise button's row, which is 25 high.
    filterGraph->setBounds (x0, 27, gw, h / 2 + 10);

    // The strip left of a graph is its vertical axis, the strip under it the horizontal one.
    auto& freq = *knobs[Index::filterFreqIndex];
    auto& res = *knobs[Index::filterResIndex];
    auto& gain = *knobs[Index::filterGainIndex];
    const auto under = filterGraph->getBottom();

    // With the gain in use it takes the vertical strip, and frequency and resonance share the one
    // below. Otherwise resonance is the vertical axis and the gain knob, which `resized` has just
    // made visible, is hidden again.
    if (filterGainOn())
    {
        gain.setVisible (true);
        gain.setBounds (x0 - strip, filterGraph->getY(), strip, filterGraph->getHeight());
        freq.setBounds (x0, under, gw / 2, strip);
        res.setBounds (x0 + gw / 2, under, gw / 2, strip);
    }
    else
    {
        gain.setVisible (false);
        res.setBounds (x0 - strip, filterGraph->getY(), strip, filterGraph->getHeight());
        freq.setBounds (x0, under, gw, strip);
    }

    // The 19 is the 4-pixel gap above plus 15 for the knobs below. With h = 300 and `freq` ending
    // at 202, the graph runs from 206 to 285 and its knobs reach 300.
    lfoGraph->setBounds (x0, freq.getBottom() + 4, gw, h - freq.getBottom() - 19);
    const auto lfoWidth = lfoGraph->getWidth();
    knobs[Index::lfoAmpIndex]->setBounds (x0 - strip, lfoGraph->getY(), strip, lfoGraph->getHeight());
    knobs[Index::lfoFreqIndex]->setBounds (x0, lfoGraph->getBottom(), lfoWidth / 3, strip);
    knobs[Index::lfoSkewIndex]->setBounds (x0 + lfoWidth / 3, lfoGraph->getBottom(), lfoWidth / 3, strip);
    // Multiplying before dividing keeps the last third in place: a width of 341 starts it at 227,
    // where 2 × (341 / 3) would give 226.
    knobs[Index::lfoPhaseIndex]->setBounds (x0 + 2 * lfoWidth / 3, lfoGraph->getBottom(), lfoWidth / 3, strip);
}

void BitCrusherUI::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    // The title belongs to the full layout only, and needs at least 60 pixels between the graph's
    // left edge and the button.
    if (w < 100 || h < 100 || filterGraph->getWidth() - noiseButton.getWidth() < 62 || w < defaultWidth || h < defaultHeight)
        return;

    refreshColors();

    // Fills the button's row from the graph's left edge to 2 pixels before the button.
    const juce::Rectangle<int> title (filterGraph->getX(), noiseButton.getY(), filterGraph->getWidth() - noiseButton.getWidth() - 2,
                                      noiseButton.getHeight());
    g.setColour (findColour (StyleSheet::panelColourId));
    g.fillRect (title);
    g.setColour (findColour (StyleSheet::textColourId));
    g.setFont (14.0f);
    g.drawText ("Noise Mode", title, juce::Justification::centred, true);
}

juce::Component* BitCrusherProcessor::createNativeUI()
{
    // The editor keeps a plain pointer to this processor and uses it again in its destructor, so
    // it has to be deleted first.
    return new BitCrusherUI (this);
}
