/*
 * Combines the processor's own sliders with views made by its embedded compressor and equaliser.
 * The slider array holds one entry per parameter, shown or not, so a parameter index is also a
 * slider index. Layout runs from left to right, each block starting from the edge of the one
 * before, which makes the order of the steps in resized matter. Painting then takes the header
 * positions from the bounds the layout has set.
 */
#include "OverdriveUI.h"

#include "effects/dynamics/OverdriveProcessor.h"
#include "DynamicsCurveGraph.h"
#include "ui/style/SectionHeader.h"
#include "ui/style/StyleSheet.h"

OverdriveUI::OverdriveUI (OverdriveProcessor* p)
    : processor (p),
      scope (p)
{
    using O = OverdriveProcessor;

    for (int i = 0; i < processor->getNumParams(); ++i)
    {
        // Made even for parameters that stay hidden: skipping one would shift the later sliders
        // away from their parameter indices.
        auto* slider = sliders.add (new VQ_Slider (processor->getControlParameter (i)));

        // "Enabled" is the slot's switch; the bands are the equaliser's own controls.
        if (i == O::enabledIndex || (i >= O::lowIndex && i <= O::hiIndex))
            continue;

        // The rotary style goes by an index range, from "Fatten" up to the last shaper, so a
        // parameter placed between them would become rotary too.
        slider->forceRotary = i >= O::fattenIndex && i < O::firstDistIndex + O::numShapers;
        addAndMakeVisible (slider);
    }

    // Both calls return a new component, which the unique_ptr takes over. They must come before
    // setSize, since resized dereferences both views.
    compressorGraph.reset (processor->getCompressor().createGraph());
    equaliserView.reset (processor->getEqualiser().createNativeUI());
    addAndMakeVisible (scope);
    addAndMakeVisible (*compressorGraph);
    addAndMakeVisible (*equaliserView);

    setSize (700, 220);
}

OverdriveUI::~OverdriveUI()
{
    // The embedded views go before the controls and the scope they sit beside.
    equaliserView.reset();
    compressorGraph.reset();
}

void OverdriveUI::resized()
{
    using O = OverdriveProcessor;
    // The steps below are traced at the constructor's size, 700 by 220.
    const auto w = (float) getWidth(), h = (float) getHeight();

    auto& preGain = *sliders[O::preGainIndex];
    preGain.setBounds (0, 0, 20, (int) h);

    // The bar ends at 20, so a = 24, and the scope covers x 24 to 304 and y 12 to 154.
    const auto a = (float) (preGain.getRight() + 4);
    scope.setBounds ((int) a, 12, (int) (w * 0.4f), (int) (h * 0.7f - 12.0f));

    // Five knobs under the scope: "Fatten", then the four shapers a fifth of a knob further.
    const auto c = (float) (scope.getBottom() + 4);
    // Five knobs and a gap of a fifth make 5.2 widths: 280 / 5.2 is about 53.8, so the first
    // shaper starts at 88 and the last one ends near the scope's right edge.
    const auto l = w * 0.4f / 5.2f;
    sliders[O::fattenIndex]->setBounds ((int) a, (int) c, (int) l, (int) (h - c));
    for (int i = 0; i < O::numShapers; ++i)
        sliders[O::firstDistIndex + i]->setBounds ((int) (a + (1.2f + (float) i) * l), (int) c, (int) l, (int) (h - c));

    equaliserView->setBounds ((int) (scope.getRight() + 4), 12, (int) (w * 0.2f), (int) (h - 12.0f - 5.0f));

    // The equaliser ends at 448, so u = 472. The gap of 24 leaves room for the 15 pixel threshold
    // bar, which is placed 17 to the left of the graph.
    const auto u = (float) (equaliserView->getRight() + 24);
    // The 40 kept free at the right hold two bars: they start 5 and 22 past the graph and are 15
    // wide, which takes 37.
    compressorGraph->setBounds ((int) u, 12, (int) (w - u - 40.0f), (int) (h - 32.0f));
    const auto graph = compressorGraph->getBounds();

    sliders[O::thresholdIndex]->setBounds (graph.getX() - 17, graph.getY(), 15, graph.getHeight());
    auto& ratio = *sliders[O::ratioIndex];
    ratio.setBounds (graph.getX(), graph.getBottom(), graph.getWidth(), 15);
    sliders[O::postGainIndex]->setBounds (ratio.getRight() + 5, graph.getY(), 15, graph.getHeight());
    sliders[O::mixIndex]->setBounds (ratio.getRight() + 5 + 17, graph.getY(), 15, graph.getHeight());
}

void OverdriveUI::paint (juce::Graphics& g)
{
    const auto above = [] (const juce::Component& c)
    {
        return juce::Rectangle<float> ((float) c.getX(), (float) c.getY() - 10.0f, (float) c.getWidth(), 10.0f);
    };

    const std::pair<const char*, juce::Rectangle<float>> sections[] { { "Distortion", above (scope) },
                                                                      { "Equalizer", above (*equaliserView) },
                                                                      { "Compressor", above (*compressorGraph) } };

    // The picture spans the rows the headers take, across the whole editor.
    auto rows = sections[0].second;
    for (const auto& section : sections)
        rows = rows.getUnion (section.second);
    // Rounded outwards to whole pixels, so that the picture covers fractional header edges. At the
    // default size the strip is y 2 to 12.
    const auto strip = juce::Rectangle<int> (0, (int) std::floor (rows.getY()), getWidth(), (int) std::ceil (rows.getBottom()) - (int) std::floor (rows.getY()));
    if (strip.isEmpty())
        return;

    // The key holds what the cached picture depends on. Anything else that comes to affect the
    // headers must be added here, or an old picture stays on the screen.
    headers.key().add (findColour (StyleSheet::paleAccentTextColourId)).add (findColour (StyleSheet::lightAccentTextColourId)).add (strip.getY());
    for (const auto& section : sections)
        headers.key().add (section.second.getX()).add (section.second.getY()).add (section.second.getWidth());

    juce::Graphics::ScopedSaveState state (g);
    // The picture's origin is the strip's corner, which is why each header is moved up by the
    // strip's y below.
    g.setOrigin (strip.getPosition());
    headers.draw (g, strip.getWidth(), strip.getHeight(), false, [&] (juce::Graphics& lg)
    {
        for (const auto& [title, area] : sections)
            paintHeader (lg, *this, title, area.translated (0.0f, (float) -strip.getY()));
    });
}

juce::Component* OverdriveProcessor::createNativeUI()
{
    return new OverdriveUI (this);
}
