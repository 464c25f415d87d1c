#include "PlugLoadSave.h"

#include "BoundedThreadStop.h"
#include "FailureGuard.h"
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
        if (pendingMode.load() == idleMode)
            return;

        // The job's mode is set before the pending one clears, so that between the two and
        // until run() ends the job always shows as busy.
        const auto next = pendingMode.load();
        mode = next;
        pendingMode = idleMode;
        if (next != loadSettingsMode)
            tree = pendingTree;
        pendingTree = {};
    }

    if (! startThread())
        mode = idleMode;
}

bool PlugLoadSave::isBusyWith (std::initializer_list<Mode> modes) const
{
    const auto matches = [&modes] (int m) { return std::find (modes.begin(), modes.end(), (Mode) m) != modes.end(); };

    // Lock-free, as the audio thread asks. A job moves from pending to running by setting
    // its mode before clearing the pending one, so reading in the opposite order never
    // misses it.
    const auto pending = pendingMode.load();
    return (pending != idleMode && matches (pending)) || matches (mode.load());
}

bool PlugLoadSave::isBusy() const
{
    const auto pending = pendingMode.load();
    return pending != idleMode || mode.load() != idleMode;
}

void PlugLoadSave::run()
{
    const juce::ScopedLock sl (owner.loadSaveLock);

    struct IdleWhenDone
    {
        std::atomic<int>& m;
        ~IdleWhenDone() { m = idleMode; }
    } idleWhenDone { mode };

    const auto result = FailureGuard::run (owner.getName() + ": the load/save job", [this]
    {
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

        return juce::Result::ok();
    });

    if (result.failed())
        juce::Logger::writeToLog (result.getErrorMessage());
}
