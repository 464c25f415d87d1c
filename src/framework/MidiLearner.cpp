/*
 * Ties a control to MIDI triggers: it learns them, matches incoming messages against them and
 * keeps them in a settings tree. The trigger lists live in a LearnState made on first need, under
 * entriesLock; a null state means nothing is mapped. mapNextMidi reserves room and turns learn
 * mode on, learnFromAudioThread stores the trigger and queues it, and writeLearnedEntries empties
 * that queue into the tree. Matched values go out through onMidiMatched, and
 * broadcastMidiFromChange sends a changed value back as MIDI.
 */
#include "MidiLearner.h"

#include "MidiAppender.h"
#include "ui/style/DisplayWindow.h"

void displayMessageWindow (const juce::String& text)
{
    DisplayWindow::show (text);
}

namespace
{
    const juce::Identifier midiMapId ("midiMap");
    const juce::Identifier mapEntryId ("mapEntry");
}

MidiLearner::MidiLearner() = default;

MidiLearner::~MidiLearner()
{
    // learnState is already null while the state is being destroyed.
    delete learnState.exchange (nullptr);
    // Weak references read null from here on, so the result of a menu still open finds no learner
    // to call.
    masterReference.clear();
}

MidiLearner::LearnState& MidiLearner::makeLearnState()
{
    if (auto* state = findLearnState())
        return *state;

    // Two threads off the audio thread (the message thread, a map being loaded) may both get
    // here: the first one's state stays.
    auto made = std::make_unique<LearnState> (*this);
    LearnState* expected = nullptr;

    // The thread that loses finds the winner's state in expected, and its own is freed by made.
    if (learnState.compare_exchange_strong (expected, made.get(), std::memory_order_acq_rel))
        return *made.release();

    return *expected;
}

// Receives the matched value and a time, and ignores both here. The time is a sample position from
// processMidi but the message's time stamp from processMidiMessage.
void MidiLearner::onMidiMatched (float, double) {}
int MidiLearner::getMidiValue() { return 0; }

//==============================================================================
juce::String MidiLearner::makeIdentifierText (const juce::String& text)
{
    // Every control of every instance passes here as it is made: a name that is already an
    // identifier (most are) is shared as it is, and the others are filtered in one pass.
    const auto keeps = [] (juce::juce_wchar c)
    {
        // Only ASCII letters, digits and underscores stay: "Use Limiter" becomes "UseLimiter".
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };

    auto p = text.getCharPointer();
    while (! p.isEmpty() && keeps (*p))
        ++p;

    if (p.isEmpty())
        return text;

    juce::String kept;
    // Filtering can only shorten the text, so this one allocation is enough.
    kept.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto q = text.getCharPointer(); ! q.isEmpty(); ++q)
        if (keeps (*q))
            kept += (char) *q;

    return kept;
}

void MidiLearner::setName (const juce::String& text)
{
    name = text;

    // A name supplies the id only while the id still reads "none", so renaming a control keeps the
    // id its map is stored under. A name with no usable character leaves the id alone too.
    if (text.isNotEmpty() && id == juce::Identifier ("none"))
        if (auto filtered = makeIdentifierText (text); filtered.isNotEmpty())
            id = filtered;
}

void MidiLearner::setId (const juce::String& text)
{
    const auto candidate = makeIdentifierText (text);
    if (candidate.isEmpty())
        return;

    id = candidate;

    // The id is set by now, so this only fills in the name, with the unfiltered text.
    if (name.isEmpty())
        setName (text);
}

//==============================================================================
bool MidiLearner::isMappedToMidi() const
{
    auto* state = findLearnState();
    if (state == nullptr)
        return false;

    const juce::SpinLock::ScopedLockType sl (state->entriesLock);
    return ! state->mapEntries.empty();
}

bool MidiLearner::isCurrentlyHeld() const
{
    auto* state = findLearnState();
    if (state == nullptr)
        return false;

    const juce::SpinLock::ScopedLockType sl (state->entriesLock);
    // Held means a stored value of exactly 1: a controller at 127 counts, one at 126 does not.
    for (auto& e : state->mapEntries)
        if (e.lastNormalisedValue == 1.0f)
            return true;
    return false;
}

bool MidiLearner::isEncoder (const juce::MidiMessage& m) const
{
    auto* state = findLearnState();
    if (state == nullptr)
        return false;

    const juce::SpinLock::ScopedLockType sl (state->entriesLock);
    // The first equal entry decides, even if a later one differs in its encoder flag.
    for (auto& e : state->mapEntries)
        if (e.isEqualTo (m, false))
            return e.encoder;
    return false;
}

// More than a query: a match also stores the message's value in the entry, where isCurrentlyHeld
// looks for it. An empty device accepts entries of every device, and fine entries are passed over
// unless includeFine is set.
bool MidiLearner::isMappedTo (const juce::MidiMessage& m, const juce::String& device, bool compareAllBytes, bool includeFine)
{
    auto* state = findLearnState();
    if (state == nullptr)
        return false;

    const juce::SpinLock::ScopedLockType sl (state->entriesLock);

    for (auto& e : state->mapEntries)
    {
        if (e.fine && ! includeFine)
            continue;
        if (device.isNotEmpty() && e.device != device)
            continue;

        if (e.isEqualTo (m, compareAllBytes))
        {
            e.lastNormalisedValue = getNormalizedValue (m);
            return true;
        }
    }

    return false;
}

float MidiLearner::getNormalizedValue (const juce::MidiMessage& m) noexcept
{
    if (m.isController())     return (float) m.getControllerValue() / 127.0f;
    if (m.isNoteOn())         return m.getFloatVelocity();
    if (m.isProgramChange())  return (float) m.getProgramChangeNumber();
    // The wheel's whole 14-bit travel maps onto 0 to 1 (16383 is its top), so a learnt wheel
    // reaches its parameter's end and never passes it.
    if (m.isPitchWheel())     return (float) m.getPitchWheelValue() / 16383.0f;
    // Note-offs end up here, so letting go of a learnt note gives 0.
    return 0.0f;
}

std::vector<MidiMessageParsed> MidiLearner::getMapEntries() const
{
    auto* state = findLearnState();
    if (state == nullptr)
        return {};

    const juce::SpinLock::ScopedLockType sl (state->entriesLock);
    // A copy, so the caller can walk it without the lock while triggers are learnt or cleared.
    return state->mapEntries;
}

juce::StringArray MidiLearner::getMapDevices() const
{
    auto* state = findLearnState();
    if (state == nullptr)
        return {};

    const juce::SpinLock::ScopedLockType sl (state->entriesLock);
    return state->mapDevices;
}

MidiGlowEffect& MidiLearner::getGlowEffect()
{
    auto& glowEffect = makeLearnState().glowEffect;

    // isMappedToMidi takes entriesLock itself and a SpinLock is not re-entrant, so don't call this
    // with the lock held. In learn mode orange marks a control that has a trigger and green one
    // that has none.
    if (isMidiLearnEnabled())
        glowEffect.setGlowProperties (3.0f, isMappedToMidi() ? juce::Colour (0xffffa500) : juce::Colour (0xff008000));
    else
        glowEffect.setGlowProperties (0.0f, juce::Colour (0x00000000));

    return glowEffect;
}

//==============================================================================
juce::ValueTree MidiLearner::getMapTree()
{
    if (! settings.isValid())
        settings = juce::ValueTree ("settings");

    // The map sits under settings, then id, then midiMap. Changing the id afterwards leads to
    // another branch, and the old map stays under the old id.
    return settings.getOrCreateChildWithName (id, nullptr).getOrCreateChildWithName (midiMapId, nullptr);
}

void MidiLearner::mapNextMidi()
{
    {
        // Room for the trigger the audio thread may learn, so that it never allocates; the
        // state exists before learn mode lets the audio thread reach it.
        auto& state = makeLearnState();
        const juce::SpinLock::ScopedLockType sl (state.entriesLock);
        // With 3 entries held the capacity becomes at least 4, which is the free slot
        // learnFromAudioThread looks for before it pushes.
        state.mapEntries.reserve (state.mapEntries.size() + 1);
        state.pendingMapWrites.reserve (state.pendingMapWrites.size() + 1);
    }

    midiLearnEnabled = true;
    // The lock is released by now, so the audio thread doesn't spin while the window is made.
    displayMessageWindow (" Waiting for Midi ");
    sendChangeMessage();
}

// Adds to the lists in memory only; the tree is left to writeEntryToMap. It may allocate while
// holding the lock, so the audio thread goes through learnFromAudioThread instead.
void MidiLearner::appendEntry (const MidiMessageParsed& entry)
{
    auto& state = makeLearnState();
    const juce::SpinLock::ScopedLockType sl (state.entriesLock);
    state.mapEntries.push_back (entry);
    state.mapDevices.addIfNotAlreadyThere (entry.device);
}

void MidiLearner::writeEntryToMap (const MidiMessageParsed& entry)
{
    juce::ValueTree e (mapEntryId);
    e.setProperty ("device", entry.device, nullptr);
    // loadMap chooses the kind of message to rebuild from this text.
    e.setProperty ("type", entry.getType(), nullptr);
    e.setProperty ("channel", entry.message.getChannel(), nullptr);
    // The byte after the status is the note, controller or program number. A message without one
    // stores 0.
    e.setProperty ("number", entry.message.getRawDataSize() > 1 ? (int) (entry.message.getRawData()[1] & 0x7f) : 0, nullptr);
    e.setProperty ("midiValueNormalized", (double) entry.value, nullptr);
    e.setProperty ("deviceMode", entry.deviceMode, nullptr);
    e.setProperty ("fine", entry.fine, nullptr);

    if (entry.message.isController())
    {
        e.setProperty ("controllerNumber", entry.message.getControllerNumber(), nullptr);
        e.setProperty ("controllerValue", entry.message.getControllerValue(), nullptr);
    }

    // Added at index 0, so the tree lists the newest trigger first while mapEntries lists it last.
    getMapTree().addChild (e, 0, nullptr);
}

// Stores a trigger and writes it to the tree at once on the calling thread, where
// learnFromAudioThread puts the tree off until later.
void MidiLearner::mapMidiCommand (const MidiMessageParsed& entry)
{
    appendEntry (entry);
    midiLearnEnabled = false;
    writeEntryToMap (entry);
    sendChangeMessage();
}

void MidiLearner::learnFromAudioThread (const juce::MidiMessage& m, const juce::String& device, bool withDeviceInWindow)
{
    // Switched off before anything can fail, so one trigger ends learn mode even if it is dropped
    // below.
    midiLearnEnabled = false;

    // Storage was reserved when learn mode began; should it not have been (learn mode
    // switched on some other way), the trigger is dropped rather than allocated here.
    auto* state = findLearnState();
    if (state == nullptr)
        return;

    {
        const juce::SpinLock::ScopedLockType sl (state->entriesLock);

        auto& entries = state->mapEntries;
        auto& pending = state->pendingMapWrites;
        // A push onto a full vector would reallocate, so without a free slot in both lists nothing
        // is stored.
        if (entries.size() == entries.capacity() || pending.size() == pending.capacity())
            return;

        MidiMessageParsed entry (m, device);
        entries.push_back (entry);
        // Queued as an index, not a pointer, since mapEntries may be moved or emptied before
        // writeLearnedEntries gets to it.
        pending.emplace_back (entries.size() - 1, withDeviceInWindow);
    }

    state->triggerAsyncUpdate();
}

void MidiLearner::writeLearnedEntries()
{
    auto* state = findLearnState();
    if (state == nullptr)
        return;

    // The entries are copied out under the lock, so the tree writes and windows below run without
    // it. Both vectors grow together, so one index serves both.
    std::vector<MidiMessageParsed> learned;
    std::vector<bool> withDevice;

    {
        const juce::SpinLock::ScopedLockType sl (state->entriesLock);
        for (auto& [index, dev] : state->pendingMapWrites)
        {
            // An index that no longer has an entry is passed over.
            if (index < state->mapEntries.size())
            {
                learned.push_back (state->mapEntries[index]);
                withDevice.push_back (dev);
                state->mapDevices.addIfNotAlreadyThere (state->mapEntries[index].device);
            }
        }
        state->pendingMapWrites.clear();
    }

    for (size_t i = 0; i < learned.size(); ++i)
    {
        writeEntryToMap (learned[i]);
        displayMessageWindow ("Mapped " + (withDevice[i] ? learned[i].device : juce::String())
                              + learned[i].message.getDescription());
    }

    if (! learned.empty())
        sendChangeMessage();
}

void MidiLearner::setAsFineMessage (const juce::MidiMessage& m, bool fine)
{
    auto* state = findLearnState();
    if (state == nullptr)
        return;

    // Filled in step: controllers[i] tells whether numbers[i] is a controller or a note number.
    // They carry the hits out of the lock, so the tree is changed after it is released.
    juce::Array<int> numbers;
    juce::Array<bool> controllers;

    {
        const juce::SpinLock::ScopedLockType sl (state->entriesLock);
        for (auto& e : state->mapEntries)
        {
            // Channel and device are not compared, so controller 7 on one channel also marks an
            // entry for controller 7 on another.
            const auto bothControllers = e.message.isController() && m.isController()
                                         && e.message.getControllerNumber() == m.getControllerNumber();
            const auto bothNotes = e.message.isNoteOnOrOff() && m.isNoteOnOrOff()
                                   && e.message.getNoteNumber() == m.getNoteNumber();

            if (bothControllers || bothNotes)
            {
                e.fine = fine;
                numbers.add (bothControllers ? e.message.getControllerNumber() : e.message.getNoteNumber());
                controllers.add (bothControllers);
            }
        }
    }

    auto map = getMapTree();
    for (int i = 0; i < numbers.size(); ++i)
    {
        const juce::Identifier key (controllers[i] ? "controllerNumber" : "number");
        for (auto child : map)
        {
            if (child.hasProperty (key) && (int) child[key] == numbers[i])
            {
                child.setProperty ("fine", fine, nullptr);
                break;
            }
        }
    }
}

void MidiLearner::clearMap()
{
    if (auto* state = findLearnState())
    {
        const juce::SpinLock::ScopedLockType sl (state->entriesLock);
        // The swap gives the storage back, and the capacity with it. A trigger can be learnt again
        // only once mapNextMidi has reserved room.
        std::vector<MidiMessageParsed>().swap (state->mapEntries);
        // The queued indices point into the list just emptied, so they go under the same lock.
        state->pendingMapWrites.clear();
    }

    getMapTree().removeAllChildren (nullptr);
    midiLearnEnabled = false;
}

// Adds the tree's triggers to those already held. Without a usable id there is no branch to read,
// so nothing is loaded.
void MidiLearner::loadMap (juce::ValueTree tree)
{
    if (! id.isValid() || id.toString().isEmpty())
        return;

    // A ValueTree is a handle to shared data, so triggers learnt later are written into the
    // caller's tree as well.
    settings = tree;
    auto map = getMapTree();

    for (auto child : map)
    {
        const auto type = child["type"].toString();
        // Stored values are forced into MIDI's ranges: channel 0 becomes 1 and number 200 becomes
        // 127.
        const auto channel = juce::jlimit (1, 16, (int) child.getProperty ("channel", 1));
        const auto number = juce::jlimit (0, 127, (int) child.getProperty ("number", 0));

        juce::MidiMessage message;
        if (type == "NoteOn")
            message = juce::MidiMessage::noteOn (channel, number, (float) child.getProperty ("value", 0.0));
        else if (type == "Control")
            message = juce::MidiMessage::controllerEvent (channel, number, juce::jlimit (0, 127, (int) child.getProperty ("controllerValue", 0)));
        else if (type == "Program")
            message = juce::MidiMessage::programChange (channel, number);
        else if (type == "PitchWheel")
            message = juce::MidiMessage::pitchWheel (channel, number);

        MidiMessageParsed entry (message, child["device"].toString());
        entry.deviceMode = (int) child.getProperty ("deviceMode", 0);

        // This block has to release the lock before appendEntry takes it, as a thread that locks a
        // SpinLock twice hangs.
        if (auto* state = findLearnState())
        {
            const juce::SpinLock::ScopedLockType sl (state->entriesLock);
            for (auto& held : state->mapEntries)
                if (held.isEqualTo (entry))
                    return;
        }

        entry.fine = (bool) child.getProperty ("fine", false);
        appendEntry (entry);
    }
}

//==============================================================================
MidiLearner::Match MidiLearner::findMatch (const juce::MidiMessage& m, const juce::String& device, bool includeFine, float current)
{
    auto* state = findLearnState();
    if (state == nullptr)
        return {};

    const juce::SpinLock::ScopedLockType sl (state->entriesLock);
    const auto normalised = getNormalizedValue (m);

    for (auto& e : state->mapEntries)
    {
        if (e.fine && ! includeFine)
            continue;
        if (device.isNotEmpty() && e.device != device)
            continue;
        if (! e.isEqualTo (m, false))
            continue;

        e.lastNormalisedValue = normalised;

        if (! includeFine)
            return { true, normalised };

        // A fine controller refines the coarse value cut down to a whole step of 1/127.
        constexpr float step = 0.007874016f;
        // With current at 0.5 and a controller at 64, the whole steps in 0.5 come to 63/127, about
        // 0.49606. The fine part adds 0.50394 / 127, about 0.00397, giving 0.50003. A fine message
        // thus moves the value by one coarse step at most.
        return { true, normalised / 127.0f + (current - std::fmod (current, step)) };
    }

    return {};
}

bool MidiLearner::processMidi (juce::MidiBuffer& midi, juce::MidiBuffer&, const juce::String& device, float value)
{
    currentValue = value;

    // Blocks with nothing to learn, match or read end here, after currentValue has been taken
    // over.
    if ((! isMidiLearnEnabled() && ! isMappedToMidi()) || midi.isEmpty())
        return false;

    bool matched = false;

    for (const auto metadata : midi)
    {
        const auto m = metadata.getMessage();

        if (! (m.isNoteOnOrOff() || m.isController()))
            continue;

        const auto time = (double) metadata.samplePosition;

        // A learnt message is not matched as well. Learning switches the mode off, so the next
        // event of the same block is already matched as usual.
        if (isMidiLearnEnabled())
        {
            learnFromAudioThread (m, device, true);
            lastMidiTime = time;
            continue;
        }

        auto match = findMatch (m, device, false, currentValue);
        if (match.found)
        {
            // Becomes the coarse base for a fine message later in the same block.
            currentValue = match.value;
        }
        else
        {
            // Entries that aren't fine have just failed to match, so a hit in this second pass
            // comes from a fine one.
            match = findMatch (m, device, true, currentValue);
            if (! match.found)
                continue;
        }

        onMidiMatched (match.value, time);
        lastMidiTime = time;
        matched = true;
    }

    return matched;
}

bool MidiLearner::processMidiMessage (const juce::MidiMessage& m, const juce::String& device)
{
    if (isMidiLearnEnabled())
    {
        // Whatever the message is, it ends learn mode, and the false returned below says it was
        // not acted on.
        midiLearnEnabled = false;

        if (m.isNoteOn() || m.isController() || m.isPitchWheel())
            learnFromAudioThread (m, device, false);

        lastMidiTime = m.getTimeStamp();
        return false;
    }

    // Fine entries are left out here; only processMidi looks for them.
    const auto match = findMatch (m, device, false, currentValue);
    if (! match.found)
        return false;

    onMidiMatched (match.value, m.getTimeStamp());
    lastMidiTime = m.getTimeStamp();
    return true;
}

const juce::MidiBuffer& MidiLearner::getMidiOutBuffer() const noexcept
{
    // One shared empty buffer, so a reference can be returned when there is no state.
    static const juce::MidiBuffer none;
    auto* state = findLearnState();
    return state != nullptr ? state->midiOutBuffer : none;
}

void MidiLearner::broadcastMidiFromChange (float v)
{
    // Without a state there is no trigger to send.
    auto* state = findLearnState();
    if (state == nullptr)
        return;

    auto& midiOutBuffer = state->midiOutBuffer;
    midiOutBuffer.clear();
    // Made after the clear, because the appender reads the buffer's last frame when it is built.
    MidiAppender out (midiOutBuffer);

    const juce::SpinLock::ScopedLockType sl (state->entriesLock);
    for (auto& e : state->mapEntries)
    {
        // Takes v as 0 to 1. An entry that is neither a note nor a controller keeps the value but
        // sends nothing.
        e.value = v;

        if (e.message.isNoteOnOrOff())
        {
            // This changes the stored message too, so the entry keeps the new velocity.
            e.message.setVelocity (v);
            out.add (e.message, 1);
        }
        else if (e.message.isController())
        {
            // The cast cuts off the fraction: 0.5 gives 63.5 and is sent as 63.
            out.add (juce::MidiMessage::controllerEvent (e.message.getChannel(), e.message.getControllerNumber(), (int) (v * 127.0f)), 1);
        }
    }
}

//==============================================================================
juce::PopupMenu MidiLearner::getMidiLearnMenu() const
{
    return buildMenu (false);
}

juce::PopupMenu MidiLearner::buildMenu (bool colouredTriggers) const
{
    juce::PopupMenu menu;
    menu.addItem (addTriggerItem, "Add Midi Trigger");
    menu.addItem (clearShortcutsItem, "Clear Shortcuts");

    const auto entries = getMapEntries();
    if (! entries.empty())
    {
        menu.addSectionHeader ("Mapped:");
        // Counts down, so the newest trigger is listed first. Entry 0 gets item id 3, and these
        // ids must stay apart from the two command ids that midiMenuCallback acts on.
        for (int i = (int) entries.size(); --i >= 0;)
        {
            const auto text = entries[(size_t) i].message.getDescription();
            if (colouredTriggers)
                menu.addColouredItem (i + 3, text, juce::Colours::green, true, false);
            else
                menu.addItem (i + 3, text);
        }
    }

    return menu;
}

// A dismissed menu reports 0, which JUCE doesn't allow as an item's id, so nothing happens then.
void MidiLearner::midiMenuCallback (int itemId)
{
    if (itemId == clearShortcutsItem)
        clearMap();
    else if (itemId == addTriggerItem)
        mapNextMidi();
}

bool MidiLearner::displayMenuIfAppropriate (juce::Component* target)
{
    return displayMenuIfAppropriate (target, juce::ModifierKeys::getCurrentModifiersRealtime());
}

bool MidiLearner::displayMenuIfAppropriate (juce::Component* target, juce::ModifierKeys mods)
{
    // In learn mode a click with any modifiers reserves room and shows the waiting window again
    // instead of opening the menu.
    if (isMidiLearnEnabled())
    {
        mapNextMidi();
        return true;
    }

    if (! (mods.isCtrlDown() || mods.isRightButtonDown()))
        return false;

    // The menu answers after this method has returned, when the control may be gone, so the
    // callback checks a weak reference.
    juce::WeakReference<MidiLearner> weakThis (this);
    buildMenu (true).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target),
                        [weakThis] (int result)
                        {
                            if (auto* self = weakThis.get())
                                self->midiMenuCallback (result);
                        });
    // True means the click was used for the menu, whatever is chosen from it later.
    return true;
}
