/*
 * Builds the parameters, keeps the two drawn curves as lists of nodes, and turns each curve into a
 * table that the audio block can read without a lock. Data runs one way: the constructor or a
 * scene fills a bank, rebuildGainTable() samples it through getValueAt() and curveBetween(), and
 * setGainResponse() stores the result in atomics. A moved or reordered node is therefore not heard
 * until its bank's table is rebuilt. The morph and bank switches are held twice, in a property
 * tree for presets and in atomics for the block.
 */
#include "MoravelleAP.h"

#include "framework/InternalPluginType.h"
#include "framework/globals.h"

namespace
{
    // These strings are the keys of saved scenes, so renaming one makes existing scenes lose that
    // value. "bankB" and "morphEnabled" are properties of metaTree; the others go into the tree
    // handed to saveScene().
    const juce::Identifier midCompByField ("midCompBy"), sideCompByField ("sideCompBy"),
                           midSideField ("useMidSideMode"), bandOnlyKey ("bandOnly"),
                           bankBKey ("bankB"), morphEnabledKey ("morphEnabled");

    const juce::Identifier activeKey ("active"), curveXKey ("curve_x"), curveYKey ("curve_y"), curveTypeKey ("curveType");

    // Saving and loading both build their keys with these two functions, so the two sides agree.
    // As in getBank(), a number other than bankB means bank A.
    juce::String countKey (int bank)            { return bank == MoravelleAP::bankB ? "numCntlPointsB" : "numCntlPoints"; }
    juce::String nodeKey (int bank, int index)  { return (bank == MoravelleAP::bankB ? "cntlB" : "cntl") + juce::String (index); }

    MidiParam* withUnits (MidiParam* p, const juce::String& units, float value)
    {
        p->setUnits (units);
        p->setParamValue (value);
        return p;
    }

    // The default and the starting value are separate: the toggle is set to 0 here whatever
    // defaultPosition says. "Use Peak" gets the default 1 but is put at 0, which the block reads
    // as RMS detection.
    MidiParam* asToggle (MidiParam* p, const juce::String& shownAs, float defaultPosition, juce::Colour colour)
    {
        p->getParam()->setIntegerOnly (true);
        p->midiTriggerMode = MidiParam::toggle;
        p->setDefaultValue (defaultPosition, true);
        p->setParamValue (0.0f);
        p->setName (shownAs);
        p->getParam()->setColor (colour, false);
        return p;
    }

    // Both levels of a new node stand at 0 dB, the top of their range, until a caller or a scene
    // moves them.
    void makeNodeParam (MidiParam& p, const char* name)
    {
        p.setName (name);
        p.setUnits ("dB");
        p.setParamValue (0.0f);
    }

    /** The curve through node i to node j at the normalised input x (between the two). */
    float curveBetween (const MoravelleAP::ControlNode& from, const MoravelleAP::ControlNode& to, float x) noexcept
    {
        // With the starting nodes, -30 dB is x = 0.5, between -40 dB (0.333) and 0 dB (1), so t =
        // 0.25. The outputs there are -20 and -3 dB, and the result is -20 + 0.25 x 17 = -15.75
        // dB, returned as 0.7375.
        const auto inFrom = from.in_dB.getParamValueProp(), inTo = to.in_dB.getParamValueProp();
        const auto outFrom = from.out_dB.getParamValueProp(), outTo = to.out_dB.getParamValueProp();
        const auto span = inTo - inFrom;
        // Two nodes at the same input have no span to divide by; t = 1 then takes the output of
        // the second.
        auto t = span > 0.0f ? (x - inFrom) / span : 1.0f;

        if (from.curveType != 1)
            return outFrom + t * (outTo - outFrom);

        t = juce::jlimit (0.0f, 1.0f, t);
        // A quadratic Bezier from 0 to 1 whose middle control value is curve_y. At 0.5 the squares
        // cancel and t remains, so a fresh node's curved segment is a straight line; at 1, t = 0.5
        // gives 0.25 + 2 x 0.25 = 0.75.
        return outFrom + (outTo - outFrom) * (t * t + 2.0f * from.curve_y * (t - t * t));
    }
}

//==============================================================================
MoravelleAP::ControlNode::ControlNode()
    : in_dB ("none", juce::NormalisableRange<float> (floorDb, 0.0f)),
      out_dB ("none", juce::NormalisableRange<float> (floorDb, 0.0f))
{
    makeNodeParam (in_dB, "in_dB");
    makeNodeParam (out_dB, "out_dB");
}

void MoravelleAP::ControlNode::saveScene (juce::ValueTree tree)
{
    tree.setProperty (activeKey, active, nullptr);
    tree.setProperty (curveXKey, curve_x, nullptr);
    tree.setProperty (curveYKey, curve_y, nullptr);
    tree.setProperty (curveTypeKey, curveType, nullptr);
    in_dB.saveScene (tree);
    out_dB.saveScene (tree);
}

void MoravelleAP::ControlNode::loadScene (juce::ValueTree tree)
{
    in_dB.loadScene (tree);
    out_dB.loadScene (tree);
    // The current value is the fallback, so a property the scene lacks leaves the node's own value
    // in place.
    active = (bool) tree.getProperty (activeKey, active);

    // A handle outside its segment would bend the curve beyond its two nodes.
    curve_x = juce::jlimit (0.0f, 1.0f, (float) tree.getProperty (curveXKey, curve_x));
    curve_y = juce::jlimit (0.0f, 1.0f, (float) tree.getProperty (curveYKey, curve_y));
    curveType = (int) tree.getProperty (curveTypeKey, curveType);
}

//==============================================================================
MoravelleAP::MoravelleAP()
    : EmbeddingEffect()
{
    embed ({ &inputAnalyser });
    pluginId = MORAVELLE_TYPE;

    for (auto* filter : { &lowPassLo, &lowPassHi, &highPassLo, &highPassHi })
        filter->order = 4;
    lowPassLo.filterType = lowPassHi.filterType = FilterBand::lowPass;
    highPassLo.filterType = highPassHi.filterType = FilterBand::highPass;

    limiter.useLimiter = true;
    limiter.setThreshold (-6.0f);
    limiter.setAttack (100.0f);
    limiter.setRelease (10000.0f);
    limiter.setHold (50.0f);

    inputAnalyser.loadsDefaultPreset = false;

    // Before C++20 a default-constructed atomic holds no defined value, so each entry is stored
    // once here. The rebuilds further down replace the zeros with the curve.
    for (auto* t : { &tableA, &tableB })
        for (auto& entry : *t)
            entry.store (0.0f, std::memory_order_relaxed);

    // The order of the addParam() calls must match ParameterIndex, because param() finds a
    // parameter by position. One inserted in the middle would shift the meaning of those after it.
    addParam (std::make_unique<MidiParam> ("intPlugEnabled", enabledParam));
    addParam (std::make_unique<MidiParam> ("Mix", mixParam));
    mixParam.setParamValue (mixParam.getMaxRange().end);

    const auto linear = [] (float lo, float hi) { return juce::NormalisableRange<float> (lo, hi); };

    withUnits (addParam ("PreGain", linear (-60.0f, 12.0f)), "dB", 0.0f)->setDefaultValue (0.5f, true);

    // The crossovers start at 20 Hz and 20 kHz, so nearly the whole audible range begins in the
    // middle band, the one the curve works on.
    for (const auto& [name, hz] : { std::pair { "Lo Crossover", 20.0f }, std::pair { "Hi Crossover", 20000.0f } })
    {
        auto* crossover = withUnits (addParam (name, SpectrumRange::frequencyRange()), "Hz", hz);
        crossover->setDefaultValue (hz, false);
    }

    withUnits (addParam ("Morph", linear (0.0f, 100.0f)), "%", 0.0f);
    withUnits (addParam ("Drive", linear (-48.0f, 48.0f)), "dB", 0.0f)->setDefaultValue (0.5f, true);

    auto* attack = addParam ("Attack", linear (0.0f, 400.0f));
    attack->setSkewFactor (0.1);
    withUnits (attack, "ms", 1.0f);

    auto* release = addParam ("Release", linear (0.0f, 5000.0f));
    release->setSkewFactorFromMidPoint (50.0);
    withUnits (release, "ms", 10.0f)->setDefaultValue (50.0f, false);

    auto* smooth = addParam ("Smooth", linear (0.0f, 10.0f));
    smooth->setSkewFactorFromMidPoint (1.0);
    withUnits (smooth, "ms", 1.0f);

    auto* postGain = addParam ("PostGain", linear (-80.0f, 24.0f));
    postGain->setSkewFactorFromMidPoint (0.0);
    withUnits (postGain, "dB", 0.0f)->setDefaultValue (0.0f, false);
    postGain->setName ("Post");

    asToggle (addParam ("AutoMakeup", SpectrumRange::switchRange()), "Auto", 0.0f, juce::Colour (0xff0000cd));
    asToggle (addParam ("AutoRelease", SpectrumRange::switchRange()), "Auto", 0.0f, juce::Colour (0xff0000cd));
    asToggle (addParam ("Use Peak", SpectrumRange::switchRange()), "Peak", 1.0f, juce::Colour (0xffcd853f));

    // The morph switch starts off: "bankB" picks the bank until the editor switches it on.
    param (morphIndex).setEnabled (false);

    // Pairs of input and output level in dB. This curve leaves -60 dB alone, lifts -40 dB by 20 dB
    // and lowers 0 dB by 3 dB.
    const std::pair<float, float> startingNodes[] { { -60.0f, -60.0f }, { -40.0f, -20.0f }, { 0.0f, -3.0f } };
    for (auto* bank : { &nodesA, &nodesB })
    {
        const juce::ScopedLock lock (bank->getLock());
        // Room for ten nodes without reallocating, not a limit; a loaded bank may hold up to
        // maxNodes.
        bank->ensureStorageAllocated (10);

        for (const auto& [in, out] : startingNodes)
        {
            auto* node = bank->add (new ControlNode());
            node->in_dB.setParamValue (in);
            node->out_dB.setParamValue (out);
        }
    }

    // The tables follow the starting curve, as after any scene load: a session saved from a
    // fresh instance must sound as that instance did.
    rebuildGainTable (bankA);
    rebuildGainTable (bankB);

    // The block pushes into these queues without testing for null, so they must exist before it
    // first runs.
    for (auto* queue : { &inputLevelQueue, &outputLevelQueue, &detectorLevelQueue, &levelAfterGainQueue,
                         &gainQueue, &envelopeQueue, &envelopeAfterGainQueue })
        *queue = new LockFreeQueue();

    initParams();   // which also listens to every parameter
}

MoravelleAP::~MoravelleAP() = default;

// Keeps the crossovers in order and tells listeners of a change. The early return also skips the
// change message; after a scene, loadScene() sends a single one instead.
void MoravelleAP::parameterValueChanged (int index, float value)
{
    InternalPlugin::parameterValueChanged (index, value);

    // While a scene is being restored its values arrive one by one; a stored pair comes back
    // as it was saved (the block keeps the low one below the high one).
    if (sharedData->getSampleRate() == 0.0 || isLoading())
        return;

    // The moved crossover yields: the two stay at least 0.01 of travel apart.
    if (index == loCrossoverIndex)
    {
        // With the high crossover at 0.50 of its travel, a low one moved to 0.52 is put back to
        // 0.49. A value exactly at the limit is left alone, so a correction reported back here
        // does not start another.
        const auto highest = param (hiCrossoverIndex).getValue() - 0.01f;
        if (value >= highest && value != highest)
            param (loCrossoverIndex).updateValue (juce::jmax (0.0f, highest), true, 0.0);
    }
    else if (index == hiCrossoverIndex)
    {
        const auto lowest = param (loCrossoverIndex).getValue() + 0.01f;
        if (value <= lowest && value != lowest)
            param (hiCrossoverIndex).updateValue (juce::jmin (1.0f, lowest), true, 0.0);
    }

    sendChangeMessage();
}

//==============================================================================
void MoravelleAP::setMorphEnabled (bool on)
{
    // The block reads only the atomic, the parameter carries the enable state, and the property
    // stores the choice in the preset. The three must change together; readPresetSwitches()
    // restores the first two from the third.
    morphOn = on;
    param (morphIndex).setEnabled (on);
    metaTree.setProperty (morphEnabledKey, on, nullptr);
}

void MoravelleAP::setBankBSelected (bool useB)
{
    // Takes effect only while morphing is off, but the choice is kept meanwhile and applies again
    // when morphing is switched off.
    bankBChosen = useB;
    metaTree.setProperty (bankBKey, useB, nullptr);
}

// Reads metaTree, not the scene tree, so the preset's properties must already be in it when
// loadScene() gets here. Missing properties mean morphing off and bank A.
void MoravelleAP::readPresetSwitches()
{
    const auto on = (bool) metaTree.getProperty (morphEnabledKey, false);
    morphOn = on;
    param (morphIndex).setEnabled (on);
    bankBChosen = (bool) metaTree.getProperty (bankBKey, false);
}

//==============================================================================
void MoravelleAP::sortControlNodes()
{
    // JUCE's sort wants a negative, zero or positive result; equal inputs must give 0 for the
    // stable sort below to keep their order.
    struct ControlPtSorter
    {
        static int compareElements (const ControlNode* a, const ControlNode* b) noexcept
        {
            const auto x = a->in_dB.getParamValue(), y = b->in_dB.getParamValue();
            return x < y ? -1 : (y < x ? 1 : 0);
        }
    } sorter;

    for (auto* bank : { &nodesA, &nodesB })
    {
        const juce::ScopedLock lock (bank->getLock());
        // The flag keeps nodes of equal input in their present order, which decides the direction
        // of a vertical step: the curve runs up to the first of them and goes on from the last.
        // The tables are not touched, so a rebuild has to follow.
        if (bank->size() > 1)
            bank->sort (sorter, true);
    }
}

float MoravelleAP::getValueAt (float x, int bank)
{
    auto& nodes = getBank (bank);
    const juce::ScopedLock lock (nodes.getLock());

    // An empty bank means no change of level: x = 0.5 stands for -30 dB in and out, and the lookup
    // then yields a gain of 0 dB.
    if (nodes.isEmpty())
        return x;

    const auto* first = nodes.getFirst();
    const auto* last = nodes.getLast();

    // Outside the nodes the curve is held flat and not extended. A bank with a single node thus
    // gives that node's output at every input.
    if (x <= first->in_dB.getParamValueProp())
        return first->out_dB.getParamValueProp();
    if (x >= last->in_dB.getParamValueProp())
        return last->out_dB.getParamValueProp();

    // The search expects ascending inputs; the segment ends at the first node above x.
    for (int j = 1; j < nodes.size(); ++j)
        if (nodes[j]->in_dB.getParamValueProp() > x)
            return curveBetween (*nodes[j - 1], *nodes[j], x);

    // Reached when the comparisons above all fail, as they do for a NaN input.
    return last->out_dB.getParamValueProp();
}

void MoravelleAP::rebuildGainTable (int bank)
{
    for (int i = 0; i < tableSize; ++i)
    {
        // Entry 0 stands for -60 dB and entry 999 for 0 dB. Entry 333 is x = 1/3, or -40 dB; the
        // starting curve gives -20 dB there, which is stored as +20.
        const auto v = getValueAt ((float) i / (float) (tableSize - 1), bank);
        setGainResponse (bank, i, -floorDb * v + floorDb);
    }
}

void MoravelleAP::setGainResponse (int bank, int index, float dB) noexcept
{
    // The tables never change size: the audio thread reads them while this writes.
    if (index >= 0 && index < tableSize)
        table (bank)[(size_t) index].store (-dB, std::memory_order_relaxed);
}

// Returns the stored value, whose sign is the reverse of what setGainResponse() was given: -20 dB
// written reads back as 20.
float MoravelleAP::getGainResponse (int bank, int index) const noexcept
{
    return index >= 0 && index < tableSize ? table (bank)[(size_t) index].load (std::memory_order_relaxed) : 0.0f;
}

//==============================================================================
void MoravelleAP::saveScene (juce::ValueTree tree)
{
    tree.setProperty (midCompByField, midCompBy.load(), nullptr);
    tree.setProperty (sideCompByField, sideCompBy.load(), nullptr);
    tree.setProperty (midSideField, useMidSideMode.load(), nullptr);
    tree.setProperty (bandOnlyKey, bandOnly.load(), nullptr);

    for (const auto bank : { bankA, bankB })
    {
        auto& nodes = getBank (bank);
        const juce::ScopedLock lock (nodes.getLock());

        // The count decides how many nodes are loaded. Children left in the tree by an earlier,
        // longer curve are harmless, since the loader stops at the count.
        tree.setProperty (countKey (bank), nodes.size(), nullptr);
        for (int i = 0; i < nodes.size(); ++i)
            nodes[i]->saveScene (tree.getOrCreateChildWithName (nodeKey (bank, i), nullptr));
    }

    limiter.saveScene (tree);
}

void MoravelleAP::loadScene (juce::ValueTree tree)
{
    midCompBy = (int) tree.getProperty (midCompByField, 0);
    sideCompBy = (int) tree.getProperty (sideCompByField, 0);
    useMidSideMode = (bool) tree.getProperty (midSideField, false);
    bandOnly = (bool) tree.getProperty (bandOnlyKey, false);

    for (const auto bank : { bankA, bankB })
    {
        // -1 marks a missing count and leaves the bank's nodes as they are, while a stored 0
        // empties the bank. Other values are brought into range: -5 becomes 0 and 1000 becomes
        // 256.
        const auto stored = (int) tree.getProperty (countKey (bank), -1);
        if (stored == -1)
            continue;

        // A count from an odd or hostile scene would make any number of nodes.
        const auto count = juce::jlimit (0, maxNodes, stored);
        if (count != stored)
            juce::Logger::writeToLog ("Moravelle: a scene asks for " + juce::String (stored) + " curve nodes; "
                                      + juce::String (count) + " are made");

        auto& nodes = getBank (bank);
        const juce::ScopedLock lock (nodes.getLock());
        // This deletes the nodes, so a pointer to one must not be kept across a scene load.
        nodes.clear();

        // A missing child is created empty in the scene tree, and its node then keeps the values
        // of a new one.
        for (int i = 0; i < count; ++i)
            nodes.add (new ControlNode())->loadScene (tree.getOrCreateChildWithName (nodeKey (bank, i), nullptr));
    }

    // Both tables are rebuilt after both banks are in place, including a bank the scene did not
    // mention. The block may meanwhile read old and new entries side by side, each of them a whole
    // value.
    rebuildGainTable (bankA);
    rebuildGainTable (bankB);

    limiter.loadScene (tree);
    readPresetSwitches();
    sendChangeMessage();
}
