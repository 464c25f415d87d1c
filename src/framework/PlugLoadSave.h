#pragma once

#include "QuietTimer.h"

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>

class InternalPlugin;

/** A processor's "Plug Load-Save Thread": loads its per-plugin settings, applies an accepted
    state and saves the current preset, away from the message and audio threads. Each job
    holds the processor's load/save lock from start to end.

    Jobs are never lost: each kind waits as pending until the thread takes it, and the thread
    runs what is pending one job after another. A new state (or a newer job of the kind that
    runs) asks the running job to stop, since its result would be replaced anyway; any other
    job waits its turn, so that loading the settings never cuts a state load short. A job
    that does not stop within the bound is never killed (it holds the lock): a timer starts
    the pending jobs as soon as it has ended. */
class PlugLoadSave : public juce::Thread,
                     private QuietTimer
{
public:
    enum Mode
    {
        loadSettingsMode = 0,
        idleMode = 1,
        loadSceneMode = 2,
        savePresetMode = 3
    };

    explicit PlugLoadSave (InternalPlugin& owner);
    ~PlugLoadSave() override;

    /** Queues the job and starts it, first stopping a running job it replaces (waiting up to
        timeoutMs). Mode 0 keeps the tree the thread has. Any thread. */
    void startJob (Mode mode, juce::ValueTree tree, int timeoutMs);

    /** Whether a job of this mode runs or waits to start. */
    bool isBusyWith (std::initializer_list<Mode> modes) const;

    /** Whether any job runs or waits to start. */
    bool isBusy() const;

    void run() override;

private:
    static constexpr int numModes = 4;

    void launchPending();
    bool takeNextPending();
    void runJob (Mode job);
    void timerCallback() override;

    InternalPlugin& owner;
    juce::ValueTree tree;
    std::atomic<int> mode { idleMode };

    juce::CriticalSection pendingLock;
    std::array<std::atomic<bool>, numModes> pending {};   // by mode; idleMode's entry is unused
    std::array<juce::ValueTree, numModes> pendingTrees;

    JUCE_DECLARE_NON_COPYABLE (PlugLoadSave)
};
