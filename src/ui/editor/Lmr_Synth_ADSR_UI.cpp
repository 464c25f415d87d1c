/*
 * Draws one of the synthesizer's two envelopes through the base graph and, after each drag, copies
 * the slopes and the sustain level from the envelope to the synthesizer's parameters. Painting and
 * dragging both look the envelope up afresh, so nothing is cached between calls.
 */
#include "Lmr_Synth_ADSR_UI.h"

#include "synth/LumenaraSynthAP.h"
#include "ui/style/StyleSheet.h"

// The base starts without an envelope; paint() supplies it.
Lmr_Synth_ADSR_UI::Lmr_Synth_ADSR_UI (LumenaraSynthAP* p, bool showFilterEnvelope)
    : ADSR_GenGraph (nullptr), processor (p), isFilterEnvelope (showFilterEnvelope)
{
}

ADSRMod* Lmr_Synth_ADSR_UI::getShownEnvelope() const
{
    if (processor == nullptr || processor->getSynthesiser().getNumVoices() == 0)
        return nullptr;

    // Every voice plays the synthesizer's envelopes, so the last voice's are the processor's.
    return isFilterEnvelope ? processor->getFilterEnvelope() : processor->getGainEnvelope();
}

void Lmr_Synth_ADSR_UI::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (StyleSheet::backgroundColourId));

    auto* envelope = getShownEnvelope();
    if (envelope == nullptr)
        return;

    // Must precede the base paint, which draws the envelope set here.
    setADSR (envelope);
    ADSR_GenGraph::paint (g);
}

void Lmr_Synth_ADSR_UI::mouseDrag (const juce::MouseEvent& e)
{
    // The base handles the drag first, so the values read below are the new ones.
    ADSR_GenGraph::mouseDrag (e);

    auto* envelope = getShownEnvelope();
    if (envelope == nullptr)
        return;

    using P = LumenaraSynthAP::ParamIndex;
    const std::pair<MidiParam*, int> copies[] = {
        { &envelope->attackSlopeParam,  isFilterEnvelope ? P::filterAttackSlopeIndex  : P::attackSlopeIndex },
        { &envelope->decaySlopeParam,   isFilterEnvelope ? P::filterDecaySlopeIndex   : P::decaySlopeIndex },
        { &envelope->releaseSlopeParam, isFilterEnvelope ? P::filterReleaseSlopeIndex : P::releaseSlopeIndex },
        { &envelope->sustainParam,      isFilterEnvelope ? P::filterEnvSustainIndex   : P::sustainIndex },
    };

    // A parameter the processor does not provide is skipped.
    for (const auto& [from, to] : copies)
        if (auto* target = processor->getControlParameter (to))
            target->updateValue (from->getValue(), true, 0.0);

    repaint();
}
