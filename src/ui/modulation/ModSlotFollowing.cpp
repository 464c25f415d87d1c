/*
 * Connects a view to the processor's broadcasts, disconnects it again together with its mouse
 * listening, and hands out the slots to draw.
 */
#include "ModSlotFollowing.h"

#include "framework/InternalPlugin.h"

namespace ModSlotFollowing
{
    void listen (InternalPlugin& processor, juce::ChangeListener& listener)
    {
        processor.addChangeListener (&listener);
        processor.modsBroadcaster.addChangeListener (&listener);
    }

    void stop (InternalPlugin& processor, juce::Component& view, juce::ChangeListener& listener)
    {
        processor.removeChangeListener (&listener);
        processor.modsBroadcaster.removeChangeListener (&listener);
        view.removeMouseListener (&view);
    }

    ModSlotList::Snapshot::Ptr slotsToShow (InternalPlugin& processor)
    {
        if (processor.isLoadingOrSaving())
            return nullptr;

        // Comes before the acquire, so the snapshot is taken once flagged modulators have been
        // rebuilt.
        processor.rebuildFlaggedMods();
        return processor.mods.acquire();
    }
}
