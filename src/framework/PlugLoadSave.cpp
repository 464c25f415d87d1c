#include "PlugLoadSave.h"

#include "BoundedThreadStop.h"
#include "InternalPlugin.h"

PlugLoadSave::PlugLoadSave (InternalPlugin& o)
    : juce::Thread ("Plug Load-Save Thread"), owner (o)
{
}

PlugLoadSave::~PlugLoadSave()
{
    stopTimer();
    BoundedThreadStop::stopForDestruction (*this);
}

void PlugLoadSave::startJob (Mode newMode, juce::ValueTree newTree, int timeoutMs)
{
    {
        const juce::ScopedLock sl (pendingLock);
        hasPending = true;
        pendingMode = newMode;
        if (newMode != loadSettingsMode)
            pendingTree = newTree;
    }

    if (! BoundedThreadStop::stop (*this, timeoutMs))
    {
        juce::Logger::writeToLog ("The load/save thread is still finishing a job; the next one starts after it");
        startTimer (20);
        return;
    }

    launchPending();
}

void PlugLoadSave::timerCallback()
{
    if (isThreadRunning())
        return;

    stopTimer();
    launchPending();
}

void PlugLoadSave::launchPending()
{
    if (isThreadRunning())
        return;

    {
        const juce::ScopedLock sl (pendingLock);
        if (! hasPending)
            return;

        hasPending = false;
        mode = pendingMode;
        if (pendingMode != loadSettingsMode)
            tree = pendingTree;
        pendingTree = {};
    }

    startThread();
}

bool PlugLoadSave::isBusyWith (std::initializer_list<Mode> modes) const
{
    const auto matches = [&modes] (int m) { return std::find (modes.begin(), modes.end(), (Mode) m) != modes.end(); };

    if (isThreadRunning() && matches (mode.load()))
        return true;

    const juce::ScopedLock sl (pendingLock);
    return hasPending && matches (pendingMode);
}

void PlugLoadSave::run()
{
    const juce::ScopedLock sl (owner.loadSaveLock);

    switch (mode.load())
    {
        case savePresetMode:
            owner.saveCurrentPreset();
            break;

        case loadSettingsMode:
            for (int i = 0; i < owner.getNumParams(); ++i)
                if (auto* p = owner.getControlParameter (i); p != nullptr && p->saveScope == MidiParam::saveInSettings)
                    p->loadSettings (tree);

            owner.loadPendingSettings();
            owner.sendChangeMessage();
            break;

        case loadSceneMode:
            owner.applyStateTree (tree);
            break;

        default:
            break;
    }
}
