#include "MidiParam.h"

#include "HostParameterMoves.h"

std::atomic<bool> DawSupportsSyncAutomation { true };

namespace
{
    constexpr int hostIdVersion = 909;

    juce::ParameterID makeHostId (const juce::String& name)
    {
        return { name, hostIdVersion };
    }

    struct RangeKeys
    {
        const char* min;
        const char* max;
        QuantizeType type;
    };

    const RangeKeys rangeKeys[] = {
        { "UnQ_Prop_CurrentRange_min", "UnQ_Prop_CurrentRange_max", QuantizeNone },
        { "Beat_Prop_CurrentRange_min", "Beat_Prop_CurrentRange_max", QuantizeBeat },
        { "Pitch_Prop_CurrentRange_min", "Pitch_Prop_CurrentRange_max", QuantizePitch },
    };

    constexpr int savedModSlots = 8;
}

//==============================================================================
MidiParam::MidiParam (const juce::String& name, juce::NormalisableRange<float> range)
    : juce::RangedAudioParameter (makeHostId (name), name),
      valueObject (new ParameterValueObject())
{
    setId (name);
    valueObject->setQProps (QuantizeNone, range, 0, true);
    listenTo (valueObject.get());
    ParameterValueObject::valuesChanged();
}

MidiParam::MidiParam (const juce::String& name, ParameterValueObject::Ptr value)
    : juce::RangedAudioParameter (makeHostId (name), name),
      valueObject (std::move (value))
{
    if (name.isNotEmpty())
        setId (name);

    listenTo (valueObject.get());
    ParameterValueObject::valuesChanged();
}

MidiParam::MidiParam (const juce::String& name, ParameterValueObject::Ptr value, SceneEntryOnly)
    : juce::RangedAudioParameter (makeHostId (name), name),
      valueObject (std::move (value)),
      listening (false)
{
    setId (name);
}

MidiParam::MidiParam (const juce::String& name, MidiParam& other)
    : juce::RangedAudioParameter (makeHostId (name), name)
{
    if (name.isNotEmpty())
        setId (name);
    else
        setId (other.getId().toString().isNotEmpty() ? other.getId().toString() : juce::String ("invalid"));

    saveScope = other.saveScope;
    linkToParam (&other, true, true);
}

MidiParam::~MidiParam()
{
    HostParameterMoves::forget (this);

    stopTimer();
    hostNotifier.cancel();
    stopListening();
    masterReference.clear();

    // A block that visits only some parameters drops what it kept of this one.
    ParameterValueObject::valuesChanged();
}

void MidiParam::listenTo (ParameterValueObject* v)
{
    if (v == nullptr || ! listening)
        return;

    v->add_PVO_Listener (this);
    v->gesturing.addListener (this);
    v->enabled.addListener (this);
}

void MidiParam::stopListening()
{
    if (valueObject == nullptr || ! listening)
        return;

    valueObject->remove_PVO_Listener (this);
    valueObject->gesturing.removeListener (this);
    valueObject->enabled.removeListener (this);
}

//==============================================================================
void MidiParam::setParam (ParameterValueObject* value, bool)
{
    // Linking again to the value already shared changes no listener lists: those belong to
    // the message thread, and voices are relinked from scene loads on the load/save thread.
    if (value != valueObject.get())
    {
        stopListening();
        valueObject = value;
        listenTo (valueObject.get());
        ParameterValueObject::modulationLayoutChanged();
    }

    sendChangeMessage();
}

void MidiParam::linkToParam (MidiParam* other, bool takeName, bool copyRanges)
{
    if (other != nullptr)
    {
        customPrefix = other->customPrefix;
        if (takeName)
            setName (other->getName());
        setParam (other->getParam(), copyRanges);
    }
    else
    {
        customPrefix = {};
        setParam (new ParameterValueObject(), copyRanges);
        setName ({});
    }

    sendChangeMessage();
}

//==============================================================================
void MidiParam::setValue (float n)
{
    // Only hosts set values this way: the processor's default preset then leaves them alone,
    // and so does a load that is still being applied (see wasSetByHostAfter).
    if (valueObject == nullptr || (n != getValue() && isEchoOfReport (n)))
        return;

    HostParameterMoves::mark (this);
    hostSetValue.store (n, std::memory_order_relaxed);
    hostSetReading.store (HostParameterMoves::nextReading(), std::memory_order_release);

    if (n == getValue())
        return;

    updateValue (n, false, 0.0);

    // The host knows this value; the linked copies sharing it (a wheel following a knob) are
    // other parameters of the host, which must hear of it from them.
    reportedValue.store (getValue(), std::memory_order_relaxed);
    valueObject->sendMessage (false);
}

float MidiParam::wholeIfIntegerOnly (const ParameterValueObject& v, float plain) noexcept
{
    // Cut to a whole number; the small allowance keeps a whole value that came back through a
    // skewed range a hair below itself (15.999999 for 16) from losing a step.
    if (! v.isIntegerOnly())
        return plain;

    return (float) (int) (plain + (plain >= 0.0f ? 1.0e-4f : -1.0e-4f));
}

void MidiParam::updateValue (float n, bool notify, double time)
{
    lastChangeMs.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);

    if (valueObject == nullptr)
        return;

    auto& v = *valueObject;
    const auto x = isInverted() ? 1.0f - n : n;

    // A whole-number parameter keeps a base on a whole number too, so that the value a host
    // reads back (and saves) is the one that plays.
    const auto p = wholeIfIntegerOnly (v, v.quantizeValue (from0to1 (x)));
    const auto b = to0to1 (p);
    const auto old = getValue();
    v.setNormalisedValue (b);

    // A value snapped to a whole number or a grid is not the one the host asked for; a host
    // wrapper that is still inside that request ignores a report made now, so the snapped
    // value follows in a message of its own.
    if (notify && b != x && isRegistered())
        requestHostReport();

    auto m = from0to1 (b + v.getModTotal());
    m = v.getCurrentRange().snapToLegalValue (m);
    m = v.quantizeValue (m);
    m = v.getMaxRange().snapToLegalValue (m);
    m = wholeIfIntegerOnly (v, m);

    if (m == v.getValue())
        return;

    // The host hears of this change from notifyHost below. Remembered first, so that the value
    // object's own message is not taken for a linked copy's move, which would report it once
    // more and again after confirmReportMs.
    if (notify && listening && old != getValue())
        reportedValue.store (getValue(), std::memory_order_relaxed);

    v.setValue (m, notify);

    if (v.isRecording())
        v.addRealTimePoint (m, (float) time);

    if (paramState.isValid())
        paramState.setProperty ("value", (double) getValue(), nullptr);

    if (notify)
    {
        if (old != getValue())
            notifyHost();

        sendChangeMessage();
    }
}

bool MidiParam::wasSetByHostAfter (std::uint64_t reading, float& normalised) const noexcept
{
    if (hostSetReading.load (std::memory_order_acquire) <= reading)
        return false;

    normalised = hostSetValue.load (std::memory_order_relaxed);
    return true;
}

void MidiParam::setParamValue (float plain)
{
    updateValue (to0to1 (plain), true, 0.0);
}

float MidiParam::blockFrom0to1 (float normalised) noexcept
{
    // The range getNormalisableRange() gives, without the virtual call.
    return blockConversion.from0to1 (normalised, static_cast<const ParameterValueObject&> (*valueObject).getMaxRange());
}

float MidiParam::getParamValueProp() const noexcept
{
    if (valueObject == nullptr)
        return 0.0f;

    // to0to1 in the range getNormalisableRange() gives, without the virtual call: modulators
    // read their switches this way every span.
    const auto& range = static_cast<const ParameterValueObject&> (*valueObject).getMaxRange();
    return range.convertTo0to1 (range.snapToLegalValue (valueObject->getValue()));
}

float MidiParam::quantizeValue (float x) const noexcept
{
    return valueObject != nullptr ? valueObject->quantizeValue (x) : x;
}

bool MidiParam::isEnabled() const
{
    if (valueObject == nullptr)
        return false;

    return (bool) valueObject->enabled.getValue() || (bool) valueObject->gesturing.getValue();
}

void MidiParam::setEnabled (bool b)
{
    if (valueObject == nullptr || (bool) valueObject->enabled.getValue() == b)
        return;

    valueObject->enabled = b;
    sendChangeMessage();
}

void MidiParam::setValueFromText (int index)
{
    if (! juce::isPositiveAndBelow (index, valueTexts.size()))
        return;

    if (valueTextsAreValues)
    {
        const auto& text = valueTexts[index];
        const auto plain = text.startsWith ("1/") ? 1.0f / text.substring (2).getFloatValue() : text.getFloatValue();

        // A name such as "1/0" is no value.
        if (std::isfinite (plain))
            setParamValue (plain);
        return;
    }

    const auto n = valueTexts.size() > 1 ? (float) index / (float) (valueTexts.size() - 1) : 0.0f;
    updateValue (n, true, 0.0);
}

//==============================================================================
juce::NormalisableRange<float>& MidiParam::getCurrentRange() { return valueObject->getCurrentRange(); }
juce::NormalisableRange<float>& MidiParam::getMaxRange()     { return valueObject->getMaxRange(); }

void MidiParam::setMaxRange (float lo, float hi)
{
    if (valueObject != nullptr)
        valueObject->setMaxRange (lo, hi);
}

void MidiParam::setRange (float lo, float hi)
{
    if (valueObject == nullptr)
        return;

    auto& v = *valueObject;
    const auto& current = v.getCurrentRange();
    if (current.start == lo && current.end == hi)
        return;

    const auto& maxRange = v.getMaxRange();
    if (maxRange.start == 0.0f && maxRange.end == 1.0f)
        v.setMaxRange (lo, hi);

    if (lo < v.getMaxRange().start || hi > v.getMaxRange().end)
        v.setMaxRange (lo, hi);

    v.setRange (lo, hi);

    const auto value = juce::jlimit (lo, std::max (lo, hi), v.getValue());
    updateValue (to0to1 (value), true, 0.0);
    sendChangeMessage();
}

void MidiParam::setSkewFactor (double skew)
{
    if (valueObject == nullptr)
        return;

    const auto before = valueObject->getMaxRange().skew;
    valueObject->setSkewFactor (skew);

    if (valueObject->getMaxRange().skew != before)
        keepPlainValueAfterSkewChange();
}

void MidiParam::keepPlainValueAfterSkewChange()
{
    // A new skew moves every plain value to another normalised position. The stored position
    // follows the plain value, or the next modulation pass would turn it into another value.
    valueObject->setNormalisedValue (to0to1 (valueObject->getValue()));
}

void MidiParam::setSkewFactorFromMidPoint (double mid)
{
    if (valueObject == nullptr)
        return;

    const auto before = valueObject->getMaxRange();
    valueObject->setSkewFactorFromMidPoint (mid);

    const auto& after = valueObject->getMaxRange();
    if (after.skew != before.skew || after.symmetricSkew != before.symmetricSkew)
        keepPlainValueAfterSkewChange();
}

float MidiParam::getSkewedValue (float x) const
{
    const auto skew = getNormalisableRange().skew;
    if (skew == 1.0f)
        return x;
    if (x == 0.0f)
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, std::pow (x, 1.0f / skew));
}

float MidiParam::getUnskewedValue (float x) const
{
    x = juce::jlimit (0.0f, 1.0f, x);
    const auto skew = getNormalisableRange().skew;
    if (skew == 1.0f)
        return x;
    if (skew == 0.0f)
        return 0.0f;

    const auto r = std::pow (x, skew);
    return std::isnan (r) ? 0.0f : juce::jlimit (0.0f, 1.0f, r);
}

juce::String MidiParam::getUnits() const
{
    return valueObject != nullptr ? valueObject->getUnits() : juce::String();
}

void MidiParam::setUnits (const juce::String& u)
{
    if (valueObject == nullptr || u == valueObject->getUnits())
        return;

    if (u == "meas" && ! valueObject->getQProps (QuantizeBeat).available)
        return;

    valueObject->setCurrentUnits (u);
}

void MidiParam::setDefaultValue (float v, bool isProportion)
{
    if (valueObject != nullptr)
        valueObject->setDefaultValue (v, isProportion);
}

bool MidiParam::isQuantizing() const
{
    return valueObject != nullptr && valueObject->isQuantizing();
}

void MidiParam::setBeatQuant (BeatQuantizations::Beat b)
{
    if (valueObject != nullptr)
        valueObject->setBeatQuant (b);
}

void MidiParam::setPitchQuant (MusicalScales::Scale s)
{
    if (valueObject != nullptr)
        valueObject->setPitchQuant (s);
}

void MidiParam::setQKey (int key)
{
    if (valueObject != nullptr)
        valueObject->setQKey (key);
}

void MidiParam::setQProps (QuantizeType t, juce::NormalisableRange<float> r, int key, bool keySelectable)
{
    if (valueObject != nullptr)
        valueObject->setQProps (t, r, key, keySelectable);
}

//==============================================================================
void MidiParam::setModValue (float d) noexcept
{
    if (valueObject != nullptr && d != 0.0f && isModulationOn())
        valueObject->addToModTotal (d);
}

float MidiParam::getModValue() const noexcept
{
    return valueObject != nullptr ? valueObject->getModTotal() : 0.0f;
}

float MidiParam::getVisualModValue() const noexcept
{
    return valueObject != nullptr ? valueObject->getVisualModValue() : 0.0f;
}

bool MidiParam::isAutomating() const
{
    return valueObject != nullptr && valueObject->getModScalarSum() != 0.0f;
}

//==============================================================================
void MidiParam::startGesture()
{
    if (valueObject == nullptr || (bool) valueObject->gesturing.getValue())
        return;

    if (DawSupportsSyncAutomation && isRegistered())
        beginChangeGesture();

    valueObject->gesturing = true;
}

void MidiParam::endGesture()
{
    if (valueObject == nullptr || ! (bool) valueObject->gesturing.getValue())
        return;

    if (DawSupportsSyncAutomation && isRegistered())
        endChangeGesture();

    valueObject->gesturing = false;
}

bool MidiParam::isGesturing() const
{
    return valueObject != nullptr && (bool) valueObject->gesturing.getValue();
}

void MidiParam::valueChanged (juce::Value& v)
{
    if (valueObject == nullptr)
        return;

    if (v.refersToSameSourceAs (valueObject->gesturing))
    {
        if (! isRegistered() || DawSupportsSyncAutomation)
            return;

        juce::WeakReference<MidiParam> weakThis (this);
        juce::MessageManager::callAsync ([weakThis]
        {
            if (auto* self = weakThis.get())
            {
                if (self->isGesturing())
                {
                    self->beginChangeGesture();
                }
                else
                {
                    self->gestureEndPending = true;
                    self->startTimer (10);
                }
            }
        });
    }
    else if (v.refersToSameSourceAs (valueObject->enabled))
    {
        sendChangeMessage();
    }
}

void MidiParam::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();

    // Without synced automation the host's gesture ends once the value has rested for 100 ms.
    if (gestureEndPending && now - lastChangeMs.load (std::memory_order_relaxed) >= 100u)
    {
        gestureEndPending = false;
        endChangeGesture();
    }

    if (confirmationPending && now - confirmationAskedMs >= (juce::uint32) confirmReportMs)
    {
        confirmationPending = false;
        requestHostReport();
    }

    if (! gestureEndPending && ! confirmationPending)
        stopTimer();
}

//==============================================================================
juce::String MidiParam::getName (int) const
{
    // Whole, whatever length is asked for: the knobs, choosers and menus that ask for ten
    // characters list parameters side by side, and cut to ten "Filter Env Attack" and
    // "Filter Env Decay" would read alike. Views that must fit a width shorten the text as
    // they draw it (with an ellipsis).
    return MidiLearner::getName();
}

juce::String MidiParam::getLabel() const
{
    return getUnits();
}

const juce::NormalisableRange<float>& MidiParam::getNormalisableRange() const
{
    return valueObject->getMaxRange();
}

float MidiParam::getDefaultValue() const
{
    if (hostDefault >= 0.0f)
        return hostDefault;

    // The stored default is a linear position in the range; the host's scale is skewed.
    return getUnskewedValue (getDefaultProportion());
}

void MidiParam::takeValueAsHostDefault() noexcept
{
    hostDefault = getValue();
}

float MidiParam::getDefaultProportion() const
{
    return valueObject != nullptr ? valueObject->getDefaultValue() : 0.0f;
}

juce::String MidiParam::getText (float normalised, int) const
{
    return juce::String (from0to1 (normalised));
}

juce::String MidiParam::getCurrentValueAsText() const
{
    return juce::String (getParamValue(), 2);
}

float MidiParam::getValueForText (const juce::String& text) const
{
    // Hosts take the result as a normalised value: the text is a plain one, as getText writes.
    const auto& r = getNormalisableRange();
    return to0to1 (juce::jlimit (r.start, r.end, text.getFloatValue()));
}

int MidiParam::getNumSteps() const
{
    if (isBoolean())
        return 2;

    const auto& r = getNormalisableRange();

    if (valueObject->isIntegerOnly())
        return (int) (r.end - r.start) + 1;

    if (valueObject->isQuantizing())
        return 32767;

    if (r.interval > 0.0f)
        return (int) ((r.end - r.start) / r.interval) + 1;

    return juce::AudioProcessor::getDefaultNumParameterSteps();
}

bool MidiParam::isDiscrete() const
{
    if (! stepsShownToHost)
        return false;

    return isBoolean() || valueObject->isIntegerOnly() || valueObject->isQuantizing();
}

bool MidiParam::isBoolean() const
{
    const auto& r = getNormalisableRange();
    return r.start == 0.0f && r.end == 1.0f && valueObject->isIntegerOnly();
}

//==============================================================================
void MidiParam::onMidiMatched (float v, double time)
{
    if (v == 0.0f)
    {
        if (midiTriggerMode == toggle)
            return;
        if (midiTriggerMode == momentary && isCurrentlyHeld())
            return;
    }
    else if (midiTriggerMode == toggle)
    {
        v = (valueObject == nullptr || valueObject->getValue() < 0.5f) ? 1.0f : 0.0f;
    }

    startGesture();
    updateValue (v, true, time);
    endGesture();
}

int MidiParam::getMidiValue()
{
    return (int) (getValue() * 127.0f);
}

namespace
{
    thread_local int immediateHostReports = 0;
}

MidiParam::ScopedImmediateHostReports::ScopedImmediateHostReports() noexcept { ++immediateHostReports; }
MidiParam::ScopedImmediateHostReports::~ScopedImmediateHostReports()         { --immediateHostReports; }

void MidiParam::notifyHost()
{
    if (! listening)
        return;

    reportedValue.store (getValue(), std::memory_order_relaxed);

    // On the message thread, or while a host hands a state over, a host hears of a change
    // before the call that made it returns (an LV2 host learns the values of a restored state
    // that way); from any other thread, the audio thread among them, through a message
    // allocated once. A host that hears only through blocks hears in the next one.
    if (immediateHostReports > 0 || (juce::MessageManager::existsAndIsCurrentThread() && ! reportsFromBlocks.load (std::memory_order_relaxed)))
    {
        hostNotifier.cancel();
        reportPending.store (false, std::memory_order_relaxed);
        tellHost();
    }
    else
    {
        requestHostReport();
    }
}

void MidiParam::requestHostReport() noexcept
{
    if (reportsFromBlocks.load (std::memory_order_relaxed))
    {
        reportPending.store (true, std::memory_order_release);
        ParameterValueObject::valuesChanged();   // the next block visits this one to report it
    }
    else
        hostNotifier.trigger();
}

void MidiParam::setReportsFromBlocks (bool fromBlocks) noexcept
{
    reportsFromBlocks.store (fromBlocks, std::memory_order_relaxed);
}

void MidiParam::sendPendingHostReport()
{
    if (reportPending.load (std::memory_order_acquire) && reportPending.exchange (false, std::memory_order_acq_rel))
        tellHost();
}

void MidiParam::confirmReportLater()
{
    // JUCE's LV2 wrapper ignores every change reported, from any thread, while it applies a
    // host's change to another parameter. The host's change to the parameter this copy shares
    // is what woke this report, so on a busy machine the report can land inside that window
    // and be lost for good. The value is told once more a moment later, when that change has
    // long been applied; a host that heard it already hears the same value again. (Inside an
    // LV2 host, where reports wait for the next block, that window is ruled out already.)
    // The parameter's own timer tells it (see timerCallback), so that nothing outlives it.
    if (std::exchange (confirmationPending, true))
        return;

    confirmationAskedMs = juce::Time::getMillisecondCounter();
    if (! isTimerRunning())
        startTimer (confirmReportMs);
}

void MidiParam::tellHost()
{
    const auto v = getValue();
    auto& slot = recentReports[nextReport.fetch_add (1, std::memory_order_relaxed) % recentReports.size()];
    slot.value.store (v, std::memory_order_relaxed);
    slot.ms.store (juce::Time::getMillisecondCounter(), std::memory_order_release);

    sendValueChangedMessageToListeners (v);
}

bool MidiParam::isEchoOfReport (float normalised) const noexcept
{
    const auto now = juce::Time::getMillisecondCounter();

    for (const auto& r : recentReports)
        if (r.value.load (std::memory_order_relaxed) == normalised && now - r.ms.load (std::memory_order_acquire) < 500u)
            return true;

    return false;
}

void MidiParam::PVO_Changed (ParameterValueObject& v)
{
    if (&v != valueObject.get())
        return;

    // Hosts show the base value. A linked copy that moved it must be reported, or the host's
    // view of this parameter (and the state it saves) goes stale; modulation moves only the
    // current value and is never reported. The report is a message of its own: a host wrapper
    // in the middle of the copy's own change ignores changes of other parameters.
    if (isRegistered() && getValue() != reportedValue.load (std::memory_order_relaxed))
    {
        reportedValue.store (getValue(), std::memory_order_relaxed);
        requestHostReport();
        confirmReportLater();
    }

    sendChangeMessage();
}

//==============================================================================
juce::Identifier MidiParam::getTreeId() const
{
    return getId().toString().isNotEmpty() ? getId() : juce::Identifier ("invalid");
}

void MidiParam::saveScene (juce::ValueTree parent)
{
    if (valueObject == nullptr || ! parent.isValid())
        return;

    auto child = parent.getOrCreateChildWithName (getTreeId(), nullptr);
    auto& v = *valueObject;

    for (auto& k : rangeKeys)
    {
        const auto props = v.getQProps (k.type);
        if (props.currentRange.start != props.maxRange.start)
            child.setProperty (k.min, (double) props.currentRange.start, nullptr);
        if (props.currentRange.end != props.maxRange.end)
            child.setProperty (k.max, (double) props.currentRange.end, nullptr);
    }

    child.setProperty ("units", v.getUnits(), nullptr);
    child.setProperty ("QIndex", v.getBeatQuant(), nullptr);
    child.setProperty ("pitch_QIndex", v.getPitchQuant(), nullptr);
    child.setProperty ("value", (double) from0to1 (getValue()), nullptr);
    child.getOrCreateChildWithName ("Automator", nullptr);

    // Every slot's amount is kept; older states that hold eight still load.
    juce::Array<juce::var> amounts;
    const auto n = std::max (savedModSlots, v.getNumModScalars());
    for (int i = 0; i < n; ++i)
        amounts.add ((double) v.getModScalar (i));
    child.setProperty ("mod_scalars", amounts, nullptr);
}

void MidiParam::loadScene (juce::ValueTree parent)
{
    if (! parent.isValid() || meta || juce::Thread::currentThreadShouldExit() || valueObject == nullptr)
        return;

    auto child = parent.getOrCreateChildWithName (getTreeId(), nullptr);
    paramState = child.createCopy();

    if (! child.hasProperty ("value"))
    {
        updateValue (getUnskewedValue (getDefaultProportion()), true, 0.0);
        // The kept state holds a value from the start: later changes, some made on the audio
        // thread, then only overwrite it and never grow the tree.
        paramState.setProperty ("value", (double) getValue(), nullptr);
        return;
    }

    setEnabled (true);
    if (juce::Thread::currentThreadShouldExit())
        return;

    auto& v = *valueObject;

    if (saveScope != saveInSettings)
    {
        for (auto& k : rangeKeys)
        {
            const auto maxRange = v.getQProps (k.type).maxRange;
            v.setCurrentRangeOf (k.type,
                                 (float) (double) child.getProperty (k.min, (double) maxRange.start),
                                 (float) (double) child.getProperty (k.max, (double) maxRange.end));
        }

        auto grid = (int) child.getProperty ("QIndex", 0);
        const auto scale = (int) child.getProperty ("pitch_QIndex", MusicalScales::none);

        const auto displayName = getName();
        if (v.getUnits() == "%" && displayName.containsIgnoreCase ("Mix"))
        {
            v.setMaxRange (0.0f, 100.0f);
            setRange (0.0f, 100.0f);
            grid = 0;
        }
        else if (displayName.equalsIgnoreCase ("Pan"))
        {
            v.setMaxRange (-100.0f, 100.0f);
            setRange (-100.0f, 100.0f);
            grid = 0;
        }

        if (v.getQProps (QuantizeBeat).available && grid != v.getBeatQuant())
            setBeatQuant (grid);
        if (v.getQProps (QuantizePitch).available && scale != v.getPitchQuant())
            setPitchQuant (scale);

        const auto units = child.getProperty ("units", v.getUnits()).toString();
        if (units != v.getUnits())
            setUnits (units);

        const auto& plain = v.getQProps (QuantizeNone).currentRange;
        if (plain.start >= plain.end)
            v.resetToMaxRange();
    }

    const auto plainValue = (float) (double) child.getProperty ("value", (double) v.getValue());
    updateValue (to0to1 (plainValue), true, 0.0);

    if (const auto* amounts = child.getProperty ("mod_scalars").getArray())
        for (int i = 0; i < amounts->size(); ++i)
            v.setModScalar (i, (float) (double) amounts->getReference (i));

    notifyHost();
    sendChangeMessage();
}

void MidiParam::saveSettings (juce::ValueTree parent)
{
    auto child = parent.getOrCreateChildWithName (getTreeId(), nullptr);
    child.setProperty ("inverted", isInverted(), nullptr);

    if (saveScope == saveInSessions || saveScope == saveInSettings)
        saveScene (child);
}

void MidiParam::loadSettings (juce::ValueTree parent)
{
    auto child = parent.getOrCreateChildWithName (getTreeId(), nullptr);
    loadMap (child);
    setInverted ((bool) child.getProperty ("inverted", false));

    // Settings that never stored a value (the first instance ever) leave the parameter as its
    // processor built it: an effect that starts switched off stays off.
    if ((saveScope == saveInSessions || saveScope == saveInSettings) && child.getChildWithName (getTreeId()).hasProperty ("value"))
        loadScene (child);
}
