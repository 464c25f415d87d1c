#include "VibratoUI.h"

#include "effects/modulation/VibratoProcessor.h"

VibratoUI::VibratoUI (VibratoProcessor* p)
    : LfoEffectEditor (*p, true),
      processor (p)
{
    // The LFO's amplitude is held at full scale, so the graph's height shows "Depth" instead.
    graph->linkXY (processor->getControlParameter (VibratoProcessor::freqIndex),
                   processor->getControlParameter (VibratoProcessor::depthIndex));

    setWantsKeyboardFocus (false);
    setSize (450, 200);
}

void VibratoUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    graph->setBounds (0, 0, w, h / 2);

    const auto y = (int) (h / 2.0f + 4.0f);
    const auto rowHeight = (int) (h / 2.0f - 8.0f);
    const auto column = w / 5;

    // Left to right: the order a player reaches for them, not the parameter order.
    const int order[] { VibratoProcessor::mixIndex, VibratoProcessor::freqIndex, VibratoProcessor::delayIndex,
                        VibratoProcessor::depthIndex, VibratoProcessor::skewIndex };
    for (int i = 0; i < 5; ++i)
        sliders[order[i]]->setBounds (i * column, y, column, rowHeight);
}

juce::Component* VibratoProcessor::createNativeUI()
{
    return new VibratoUI (this);
}
