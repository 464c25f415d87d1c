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
        if (newMode != loadSettingsMode)
            pendingTrees[(size_t) newMode] = newTree;
        pending[(size_t) newMode] = true;
    }

    const auto replacesRunningJob = newMode == loadSceneMode || mode.load() == newMode;

    if (replacesRunningJob && ! BoundedThreadStop::stop (*this, timeoutMs))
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
    // A running thread takes what is pending when its job ends; should it be ending just
    // now, the timer starts a new one once it has.
    if (isThreadRunning())
    {
        startTimer (20);
        return;
    }

    if (! isBusy())
        return;

    if (! startThread())
        startTimer (20);
}

bool PlugLoadSave::takeNextPending()
{
    const juce::ScopedLock sl (pendingLock);

    // A state first: the settings and a save follow from what it leaves.
    for (auto next : { loadSceneMode, loadSettingsMode, savePresetMode })
    {
        if (! pending[(size_t) next].load())
            continue;

        // The job's mode is set before its pending flag clears, so that between the two and
        // until the job ends it always shows as busy.
        mode = next;
        pending[(size_t) next] = false;
        if (next != loadSettingsMode)
            tree = std::exchange (pendingTrees[(size_t) next], {});
        return true;
    }

    return false;
}

bool PlugLoadSave::isBusyWith (std::initializer_list<Mode> modes) const
{
    // Lock-free, as the audio thread asks.
    for (auto m : modes)
        if (m != idleMode && (pending[(size_t) m].load() || mode.load() == m))
            return true;

    return false;
}

bool PlugLoadSave::isBusy() const
{
    return isBusyWith ({ loadSettingsMode, loadSceneMode, savePresetMode });
}

void PlugLoadSave::run()
{
    // Idle only once the lock is free again (the members go in reverse order): whoever sees
    // the processor no longer loading may take the lock at once, as a view that shows the
    // loaded state does with a try-lock.
    struct IdleWhenDone
    {
        std::atomic<int>& m;
        ~IdleWhenDone() { m = idleMode; }
    } idleWhenDone { mode };

    const juce::ScopedLock sl (owner.loadSaveLock);

    while (! threadShouldExit() && takeNextPending())
        runJob ((Mode) mode.load());
}

void PlugLoadSave::runJob (Mode job)
{
    const auto result = FailureGuard::run (owner.getName() + ": the load/save job", [this, job]
    {
        switch (job)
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
