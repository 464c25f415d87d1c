/*
 * Builds the editor from the processor's parts and lays it out in proportion to its size. The
 * constructor makes the views, then one slider for each entry of the knobs table, stored in a list
 * indexed by parameter, and sets the size last. That calls resized, which places the middle column
 * first and derives the right column from it, so the order of its statements matters. paint draws
 * the two headers from the slider bounds that resized has set.
 */
#include "GlitchMachineUI.h"

#include "effects/rhythm/GlitchProcessor.h"
#include "modulation/WaveGenMod.h"
#include "ui/style/StyleSheet.h"

namespace GlitchMachineUIDetail
{
    using G = GlitchProcessor;

    /** The knobs of this editor and their labels where they differ from the parameter's name. */
    const std::pair<int, const char*> knobs[] {
        { G::lengthIndex, nullptr }, { G::repeatsIndex, nullptr }, { G::decayIndex, nullptr }, { G::panIndex, nullptr },
        { G::reverseChanceIndex, "Reverse" }, { G::pitchChanceIndex, "Chance" }, { G::pitchShiftIndex, "Amount" },
        { G::pitchRampIndex, "Ramp" }, { G::filterFreqIndex, "Freq" }, { G::filterResIndex, "Res" },
        { G::lfoFreqIndex, "Freq" }, { G::lfoAmpIndex, "%" }, { G::lfoSkewIndex, "Skew" } };

    /** A rounded header bar with its text in capitals. */
    void paintHeader (juce::Graphics& g, const juce::Component& c, const juce::String& text, juce::Rectangle<float> r)
    {
        g.setColour (c.findColour (StyleSheet::paleAccentTextColourId));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (c.findColour (StyleSheet::lightAccentTextColourId));
        g.setFont (juce::Font (10.0f, juce::Font::italic));
        g.drawText (text.toUpperCase(), juce::Rectangle<float> (r.getX() + 10.0f, r.getY(), juce::jmax (r.getWidth() - 20.0f, 0.0f),
                                                                  juce::jmax (r.getHeight(), 0.0f)),
                    juce::Justification::centred, false);
    }

    // A strip 10 pixels high on top of the knobs, from the left edge of the first to the right
    // edge of the last, so both must be in one row and already laid out.
    juce::Rectangle<float> over (const VQ_Slider& first, const VQ_Slider& last)
    {
        return { (float) first.getX(), (float) first.getY() - 10.0f, (float) (last.getRight() - first.getX()), 10.0f };
    }
}

GlitchMachineUI::GlitchMachineUI (GlitchProcessor* p)
    : processor (p),
      viewer (p),
      sequenceView (&p->getSequencer()),
      dryMeter (&p->getDryNode(), "Volume"),
      wetMeter (&p->getWetNode(), "Volume"),
      filterGraph (&p->getFilter()),
      envelopeControls (&p->getEnvelope())
{
    using G = GlitchProcessor;

    setFocusContainerType (FocusContainerType::focusContainer);
    setWantsKeyboardFocus (true);

    addAndMakeVisible (viewer);
    addAndMakeVisible (sequenceView);
    sequenceView.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);

    auto* dry = processor->getControlParameter (G::dryIndex);
    auto* wet = processor->getControlParameter (G::wetIndex);

    for (auto [meter, param, name] : { std::tuple { &dryMeter, dry, "Thru" }, std::tuple { &wetMeter, wet, "Glitches" } })
    {
        meter->addSliderParam (param, true);
        meter->getGainSlider()->setName (name);
        meter->getGainSlider()->refreshLabel();
        addAndMakeVisible (*meter);
    }

    addAndMakeVisible (filterGraph);
    filterGraph.getOrderBox().setVisible (true);
    filterGraph.getOrderBox().toFront (false);
    filterGraph.refreshUI();

    auto lfo = processor->getFilterLFO();
    if (lfo != nullptr)
        lfo->builtIn = true;
    auto* wave = dynamic_cast<WaveGenMod*> (lfo.get());
    // wave is null both without an LFO and with one of another type, since dynamic_cast passes
    // null on. The graph is made in either case because resized dereferences it.
    lfoGraph = std::make_unique<WaveGeneratorGraph> (wave != nullptr ? wave->generator : nullptr);
    addAndMakeVisible (*lfoGraph);
    lfoGraph->refreshUI();
    lfoGraph->getWaveCombo().setVisible (true);
    lfoGraph->linkXY (processor->getControlParameter (G::lfoFreqIndex), processor->getControlParameter (G::lfoAmpIndex));

    // Null places for the parameters without a slider here keep list index and parameter index
    // equal. OwnedArray::set beyond the end would append, which would put a slider in the wrong
    // place.
    for (int i = 0; i < processor->getNumParams(); ++i)
        sliders.add (nullptr);

    for (auto [index, label] : GlitchMachineUIDetail::knobs)
    {
        auto* slider = new VQ_Slider (processor->getControlParameter (index));
        sliders.set (index, slider);
        if (label != nullptr)
            slider->setName (label);
        slider->refreshLabel();
        // The test relies on the numeric order of GlitchProcessor's indices, so an index moved
        // there can change a knob's style here.
        slider->forceRotary = index >= G::lengthIndex && index <= G::pitchRampIndex;
        addAndMakeVisible (slider);
    }

    addAndMakeVisible (envelopeControls);
    setSize (720, 300);
}

void GlitchMachineUI::resized()
{
    using G = GlitchProcessor;
    const auto W = (float) getWidth(), H = (float) getHeight();
    if (getWidth() < 50 || getHeight() < 50)
        return;

    dryMeter.setBounds (0, 0, 40, (int) (H * 0.67f));
    wetMeter.setBounds ((int) (W - 40.0f), 0, 40, (int) (H * 0.67f));

    const auto x0 = dryMeter.getWidth() + 4;
    // Two thirds of what the meters and their gaps leave: at a width of 720, x0 is 44 and cw is
    // (720 - 88) * 2 / 3, about 421.
    const auto cw = (W - 2.0f * (float) x0) * 2.0f / 3.0f;
    viewer.setBounds (x0, 0, (int) cw, (int) (2.0f * H / 9.0f - 4.0f));
    sequenceView.setBounds (x0, viewer.getBottom() + 4, (int) cw, (int) (H / 2.0f));

    // The slice and pitch knobs in a row under the step chances.
    const auto kw = (cw - 4.0f) * 0.125f;
    // The gap of 20 pixels holds the headers, which paint draws in the 10 pixels above the knobs.
    // At a height of 300 the bars end at 216 and the knobs run from 236 to 300.
    const auto ry = sequenceView.getBottom() + 8 + 12;
    const auto kh = getHeight() - ry;
    const auto place = [&] (int index, float x) { sliders[index]->setBounds ((int) x, ry, (int) kw, kh); };
    const int grain[] { G::lengthIndex, G::repeatsIndex, G::decayIndex, G::panIndex };
    for (int i = 0; i < 4; ++i)
        place (grain[i], (float) x0 + (float) i * kw);

    const auto x1 = (float) x0 + 4.0f * kw + 4.0f;
    const int pitch[] { G::pitchChanceIndex, G::pitchShiftIndex, G::pitchRampIndex, G::reverseChanceIndex };
    for (int i = 0; i < 4; ++i)
        place (pitch[i], x1 + (float) i * kw);

    // The right column: the LFO over the filter over the envelope.
    const auto rx = sequenceView.getRight() + 4;
    // Subtracts the wet meter's 40 pixels and a gap of 4: at 720 wide, rx is 469 and rw 207, so
    // the column ends at 676.
    const auto rw = getWidth() - rx - 40 - 4;
    lfoGraph->setBounds (rx + 15, 0, rw - 15, viewer.getHeight() - 15);
    const auto lfo = lfoGraph->getBounds();
    // The sliders take their places from the graph, which is why it is set first. Rate and skew
    // share the 15 pixels under it with 4 between them, and amount stands in the 15 that rx + 15
    // left free.
    sliders[G::lfoFreqIndex]->setBounds (lfo.getX(), lfo.getBottom(), lfo.getWidth() / 2 - 2, 15);
    sliders[G::lfoSkewIndex]->setBounds (lfo.getX() + lfo.getWidth() / 2 - 2 + 4, lfo.getBottom(), lfo.getWidth() / 2 - 2, 15);
    sliders[G::lfoAmpIndex]->setBounds (lfo.getX() - 15, lfo.getY(), 15, lfo.getHeight());

    filterGraph.setBounds (lfo.getX() + 2, sequenceView.getY(), rw - 15, sequenceView.getHeight() - 15);
    filterGraph.getOrderBox().setVisible (true);
    filterGraph.getOrderBox().toFront (false);
    filterGraph.refreshUI();
    const auto filter = filterGraph.getBounds();
    sliders[G::filterFreqIndex]->setBounds (filter.getX(), filter.getBottom(), filter.getWidth(), 15);
    sliders[G::filterResIndex]->setBounds (filter.getX() - 15, filter.getY(), 15, filter.getHeight());

    const auto envelopeY = filter.getBottom() + 15 + 4;
    envelopeControls.setBounds (filter.getX() - 15, envelopeY, rw, getHeight() - envelopeY);
}

void GlitchMachineUI::paint (juce::Graphics& g)
{
    using G = GlitchProcessor;
    using namespace GlitchMachineUIDetail;

    paintHeader (g, *this, "Grain", over (*sliders[G::lengthIndex], *sliders[G::panIndex]));
    // Ends at the third knob of the group, so "Reverse", the fourth, stays outside the header.
    paintHeader (g, *this, "Pitch Shift", over (*sliders[G::pitchChanceIndex], *sliders[G::pitchRampIndex]));
}

juce::Component* GlitchProcessor::createNativeUI()
{
    return new GlitchMachineUI (this);
}
