#include "DelayProcessor.h"

#include "DelayLine.h"
#include "framework/EmbeddedScene.h"

#include "framework/InternalPluginType.h"
#include "modulation/WaveGenMod.h"

namespace
{
    const juce::Identifier filterChildIds[] { "filter0", "filter1" };

    /** Waits (at most three seconds, less when the calling thread is asked to stop) for an
        embedded processor's load/save thread to finish loading. */
    void waitForLoad (InternalPlugin& embedded)
    {
        const auto giveUpAt = juce::Time::getMillisecondCounter() + 3000;
        while (embedded.isLoading() && juce::Time::getMillisecondCounter() < giveUpAt && ! juce::Thread::currentThreadShouldExit())
            juce::Thread::sleep (2);
    }

    /** Echoes ring on until they have fallen by this much. */
    constexpr double audibleRangeDb = 60.0;

    /** "Wet" and "Dry": -80 to 0 dB on a steep skew; the default is a position along that
        travel (0.7 is about -9 dB). */
    void setUpLevel (MidiParam& p, float defaultPosition)
    {
        p.setRange (-80.0f, 0.0f);
        p.setMaxRange (-80.0f, 0.0f);
        p.setUnits ("dB");
        p.setSkewFactor (3.0);
        p.setDefaultValue (p.from0to1 (defaultPosition), false);
    }
}

DelayProcessor::DelayProcessor()
    : EmbeddingEffect()
{
    pluginId = DELAY_TYPE;
    enabledParam.setParamValue (1.0f);
    lastBlockMs = juce::Time::getMillisecondCounter();
    mixParam.updateValue (1.0f, false, 0.0);

    addParam (std::make_unique<MidiParam> (enabledParam.getId().toString(), enabledParam));

    auto* wet = addParam ("Wet", juce::NormalisableRange<float> (0.0f, 1.0f));
    setUpLevel (*wet, 0.7f);
    wet->setParamValue (0.0f);

    auto* dry = addParam ("Dry", juce::NormalisableRange<float> (0.0f, 1.0f));
    setUpLevel (*dry, 1.0f);
    dry->setParamValue (0.0f);

    for (int line = 0; line < numLines; ++line)
        addLine (line);

    lineParam (0, freqOffset).setParamValue (3000.0f);
    lineParam (0, timeOffset).setParamValue (0.5f);
    lineParam (1, freqOffset).setParamValue (18000.0f);
    lineParam (1, resOffset).updateValue (0.2f, true, 0.0);
    lineParam (1, timeOffset).setParamValue (0.25f);

    // In an effect slot, where this processor's modulators run, they reach its parameters.
    for (int i = 0; i < getNumParams(); ++i)
        getControlParameter (i)->setModulationOn (true);

    initParams();
}

DelayProcessor::~DelayProcessor()
{
    for (auto* line : delayLines)
        line->filter.removeChangeListener (this);
}

void DelayProcessor::addLine (int index)
{
    auto* line = delayLines.add (new DelayLine());
    auto& filter = line->filter;
    embed ({ &filter });   // and so the filter's spectrum analyser
    const auto n = juce::String (index + 1);

    auto* level = addParam ("Gain " + n, juce::NormalisableRange<float> (0.0f, 1.0f));
    level->setName ("Mix " + n);
    level->setUnits ("dB");
    level->setRange (-80.0f, 0.0f);
    level->setParamValue (-10.0f);
    level->setSkewFactorFromMidPoint (-12.0);
    level->setDefaultValue (-6.0f, false);

    auto* feedback = addParam ("Feedback " + n, juce::NormalisableRange<float> (0.0f, 1.0f));
    feedback->setUnits ("%");
    feedback->setRange (0.0f, 97.0f);
    feedback->setParamValue (0.5f);
    feedback->setDefaultValue (0.0f, true);

    // Measures while beat-quantised; the units are refused until the grid is on, so the plain
    // mode keeps none (its values then count as milliseconds).
    auto* time = addParam ("Time " + n, juce::NormalisableRange<float> (0.0f, 1.0f));
    time->setUnits ("meas");
    time->setRange (1.0f / 64.0f, 1.0f);
    time->setBeatQuant (BeatQuantizations::common);
    time->setDefaultValue (0.25f, false);
    time->setParamValue (0.25f);
    time->setSkewFactorFromMidPoint (0.25);

    auto* offset = addParam ("Offset " + n, juce::NormalisableRange<float> (0.0f, 1.0f));
    offset->setMaxRange (0.0f, 1.0f);
    offset->setRange (0.0f, 1.0f);
    offset->updateValue (0.0f, true, 0.0);
    offset->setBeatQuant (BeatQuantizations::common);
    offset->setDefaultValue (0.0f, true);

    auto* pan = addParam ("Pan " + n, juce::NormalisableRange<float> (0.0f, 1.0f));
    pan->setUnits ("%");
    pan->setParamValue (0.0f);
    pan->setRange (-100.0f, 100.0f);
    pan->setDefaultValue (0.5f, true);

    auto* freq = addParam (std::make_unique<MidiParam> ("Sweep " + n, *filter.getControlParameter (AutoFilterProcessor::freqIndex)));
    freq->setName ("Freq " + n);

    // Linked copies show their sources' names; a line's own name tells the two lines apart.
    addParam (std::make_unique<MidiParam> ("Res " + n, *filter.getControlParameter (AutoFilterProcessor::resIndex)))->setName ("Res " + n);

    auto* filterGain = addParam (std::make_unique<MidiParam> ("Filter Gain " + n, *filter.getControlParameter (AutoFilterProcessor::gainIndex)));
    filterGain->setName ("Gain " + n);
    filterGain->setParamValue (0.5f);

    auto lfo = getOrCreateModFor (AutoMod::LFO, freq);
    auto* wave = dynamic_cast<WaveGenMod*> (lfo.get());
    jassert (wave != nullptr);
    wave->builtIn = true;
    lineLFOs[index] = lfo;

    auto* lfoFreq = addParam (std::make_unique<MidiParam> ("LFO F " + n, wave->freqParam));
    lfoFreq->setName ("LFO F " + n);
    lfoFreq->setUnits ("meas");
    lfoFreq->setMaxRange (1.0f / 64.0f, 2.0f);
    lfoFreq->setRange (1.0f / 64.0f, 2.0f);
    lfoFreq->setBeatQuant (BeatQuantizations::straight);
    lfoFreq->setParamValue (lfoFreq->getParamValue());   // onto the grid, where a restored scene puts it

    auto* lfoAmount = addParam (std::make_unique<MidiParam> ("LFO Amt " + n, wave->ampParam));
    lfoAmount->setName ("LFO Amt " + n);
    lfoAmount->setUnits ("%");
    lfoAmount->setRange (0.0f, 100.0f);
    lfoAmount->setParamValue (50.0f);

    addParam (std::make_unique<MidiParam> ("LFO Skew " + n, wave->skewParam))->setName ("LFO Skew " + n);

    auto* lfoPhase = addParam (std::make_unique<MidiParam> ("LFO Offset " + n, wave->phaseParam));
    lfoPhase->setName ("LFO Offset " + n);
    lfoPhase->setUnits (juce::String::fromUTF8 ("\xc2\xb0"));
    lfoPhase->setRange (-180.0f, 180.0f);
    lfoPhase->setParamValue (0.0f);

    filter.addChangeListener (this);
    setLfoAmounts();
}

void DelayProcessor::setLfoAmounts()
{
    // Each line's LFO drives its own line's frequency and nothing else.
    for (int line = 0; line < delayLines.size(); ++line)
        for (int slot = 0; slot < numLines; ++slot)
            lineParam (line, freqOffset).getParam()->setModScalar (slot, slot == line ? lfoDepth : 0.0f);
}

void DelayProcessor::attachLineLFOs()
{
    // A scene with fewer modulator slots than lines leaves the LFOs out; they go back in, with
    // the parameters still linked to them.
    bool inPlace = true;
    for (int i = 0; i < numLines; ++i)
        inPlace = inPlace && getMod (i) == lineLFOs[i];

    if (inPlace)
        return;

    mods.modify ([this] (auto& list)
    {
        if ((int) list.size() < numLines)
            list.resize ((size_t) numLines);

        for (int i = 0; i < numLines; ++i)
            if (lineLFOs[i] != nullptr && list[(size_t) i] != lineLFOs[i])
                list[(size_t) i] = lineLFOs[i];

        for (auto& mod : list)
            if (mod == nullptr)
                mod = createModulator (AutoMod::NONE);
    });
}

//==============================================================================
float DelayProcessor::toMilliseconds (const MidiParam& p) const noexcept
{
    const auto v = p.getParamValue();

    if (p.getParam() != nullptr && p.getParam()->isQuantizingBeat())
    {
        const auto position = sharedData->playHead.getPosition();
        const auto bpm = position.hasValue() ? position->getBpm().orFallback (0.0) : 0.0;
        const auto tempo = bpm != 0.0 ? bpm : 120.0;
        const auto beats = sharedData->playHead.getBeatsPerMeasure();
        const auto secondsPerMeasureAtOneBpm = beats != 0 ? beats * 60.0 : 240.0;
        return (float) (v * 1000.0 / (tempo / secondsPerMeasureAtOneBpm));
    }

    const auto units = p.getUnits();
    if (units == "Hz")
        return v != 0.0f ? 1000.0f / v : 0.0f;
    if (units == "sec")
        return v * 1000.0f;
    return v;
}

void DelayProcessor::recalculateDelayTimes()
{
    const auto rate = sharedData->getSampleRate();

    for (int i = 0; i < delayLines.size(); ++i)
    {
        auto& line = *delayLines[i];
        const auto length = (double) line.delayBuffer.getNumSamples();
        const auto block = (double) ControlGrid::frames;

        // Every read stays inside the memory, behind the block just written.
        const auto room = juce::jmax (block, length - block);
        line.delaySamples = juce::jlimit (0.0, room, rate / 1000.0 * toMilliseconds (lineParam (i, timeOffset)));
        line.offsetSamples = juce::jlimit (0.0, room - juce::jmax (block, line.delaySamples),
                                           rate / 1000.0 * toMilliseconds (lineParam (i, offsetOffset)));
    }
}

double DelayProcessor::getTailLengthSeconds() const
{
    auto longest = memorySeconds;

    for (int i = 0; i < delayLines.size(); ++i)
    {
        const auto time = juce::jlimit (0.0, memorySeconds, toMilliseconds (lineParam (i, timeOffset)) / 1000.0);
        const auto offset = juce::jlimit (0.0, memorySeconds, toMilliseconds (lineParam (i, offsetOffset)) / 1000.0);
        const auto feedback = juce::jlimit (0.0, 0.97, lineParam (i, feedbackOffset).getParamValue() / 100.0);
        const auto repeats = feedback > 0.0 ? std::ceil (-audibleRangeDb / 20.0 / std::log10 (feedback)) : 0.0;

        longest = juce::jmax (longest, offset + time * (1.0 + repeats));
    }

    return longest;
}

//==============================================================================
void DelayProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    for (auto* line : delayLines)
        line->prepare (sampleRate, blockSize);
}

void DelayProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();

    if (n == 0 || delayLines.isEmpty() || delayLines[0]->delayBuffer.getNumSamples() == 0)
        return;

    recalculateDelayTimes();

    // A pause (transport stopped, processing suspended) leaves no stale echoes behind. An
    // offline render has no pauses, only blocks that take longer on a busy machine: there
    // the echoes stay, so the render is the same however long it took.
    const auto now = juce::Time::getMillisecondCounter();
    if (now - lastBlockMs > pauseThatClearsMs && ! isNonRealtime())
        for (auto* line : delayLines)
            line->clearMemory();
    lastBlockMs = now;

    for (auto* line : delayLines)
        line->writeInput (buffer);

    dryRamp.apply (buffer, getControlGridOffset(), juce::Decibels::decibelsToGain (getControlParameter (dryIndex)->getParamValue()));

    const auto wet = juce::Decibels::decibelsToGain (getControlParameter (wetIndex)->getParamValue());

    for (int i = 0; i < delayLines.size(); ++i)
    {
        const auto level = wet * juce::Decibels::decibelsToGain (lineParam (i, mixOffset).getParamValue());
        delayLines[i]->renderEcho (buffer, n, getControlGridOffset(), level, wet,
                                   lineParam (i, panOffset).getParamValueProp(),
                                   lineParam (i, feedbackOffset).getParamValue() / 100.0f, midi);
    }
}

//==============================================================================
void DelayProcessor::saveScene (juce::ValueTree tree)
{
    for (int i = 0; i < delayLines.size(); ++i)
    {
        auto child = tree.getOrCreateChildWithName (filterChildIds[i], nullptr);
        delayLines[i]->filter.saveToTree (child);
    }
}

void DelayProcessor::loadScene (juce::ValueTree tree)
{
    for (int i = 0; i < delayLines.size(); ++i)
    {
        auto& line = *delayLines[i];
        line.resetOutputGains();

        // An older layout kept one filter, directly in the delay's scene, for both lines.
        if (auto own = tree.getChildWithName (filterChildIds[i]); own.isValid())
            line.filter.loadFromTree (own);
        else
            EmbeddedScene::load (line.filter, tree);
    }

    auto* wet = getControlParameter (wetIndex);
    auto* dry = getControlParameter (dryIndex);

    // Older layouts: a percentage "Mix" for the wet level, and a linear 0..1 range.
    if (auto oldMix = tree.getChildWithName ("Mix"); oldMix.isValid())
    {
        wet->updateValue ((float) (double) oldMix.getProperty ("value", 100.0) / 100.0f, true, 0.0);
        tree.getOrCreateChildWithName ("wet", nullptr).setProperty ("value", wet->getParamValue(), nullptr);
    }

    if (wet->getCurrentRange().start == 0.0f)
    {
        setUpLevel (*wet, 0.7f);
        setUpLevel (*dry, 0.7f);
    }

    for (int i = 0; i < delayLines.size(); ++i)
        lineParam (i, resOffset).getParam()->resetToMaxRange();

    // The filters' own loads finish on their threads and restore the amounts their "Freq"
    // held; the LFOs' amounts are set once those are done.
    for (auto* line : delayLines)
        waitForLoad (line->filter);

    attachLineLFOs();
    setLfoAmounts();
    mixParam.updateValue (1.0f, true, 0.0);
}
