/*
 * Binds four knobs to one envelope's parameters and places them under its graph. setADSR moves the
 * knobs and the change listener to another envelope, and the destructor ends the listening. Each
 * change message runs changeListenerCallback, which allows the decay and sustain knobs only while
 * the envelope's decay is enabled.
 */
#include "ADSR_ControlUI.h"

ADSR_ControlUI::ADSR_ControlUI (ADSRMod* envelope)
    : graph (envelope), adsr (envelope)
{
    setName ("Envelope");
    addAndMakeVisible (graph);

    for (auto* p : { &envelope->attackParam, &envelope->decayParam, &envelope->sustainParam, &envelope->releaseParam })
        addAndMakeVisible (knobs.add (new VQ_Slider (p)));

    setSize (150, 200);
}

ADSR_ControlUI::~ADSR_ControlUI()
{
    if (listenedTo != nullptr)
        listenedTo->removeChangeListener (this);
}

void ADSR_ControlUI::setADSR (ADSRMod* envelope)
{
    if (envelope == nullptr)
        return;

    if (listenedTo != nullptr)
        listenedTo->removeChangeListener (this);

    adsr = envelope;
    MidiParam* params[] = { &envelope->attackParam, &envelope->decayParam, &envelope->sustainParam, &envelope->releaseParam };
    for (int i = 0; i < knobs.size(); ++i)
        knobs[i]->setMidiParam (params[i], false);

    listenedTo = envelope;
    envelope->addChangeListener (this);
    envelope->sendChangeMessage();
    // The message sent above is delivered later, so this direct call brings the knobs up to date
    // at once.
    changeListenerCallback (envelope);
}

void ADSR_ControlUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (adsr != nullptr)
    {
        const auto decayOn = adsr->decayEnabled.load();
        knobs[1]->setAllowed (decayOn);
        knobs[2]->setAllowed (decayOn);
    }
    repaint();
}

void ADSR_ControlUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto small = h <= 110;

    graph.setBounds (0, 0, w, (int) ((float) h * (small ? 0.8f : 0.6f)));

    const auto top = graph.getBottom() + 4;
    // The 12 pixels are three gaps of 4: at a width of 150 each knob gets 34.5, so they start at
    // 0, 38, 77 and 115.
    const auto kw = (float) (w - 12) / 4.0f;

    // A low strip leaves the knobs no room for their names; a taller one shows them again.
    for (int i = 0; i < knobs.size(); ++i)
    {
        knobs[i]->setLabelShown (! small);
        knobs[i]->setBounds ((int) ((float) i * kw + 4.0f * (float) i), top, (int) kw, h - top - 4);
    }
}
