#pragma once

#include "framework/ModSlotList.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** How the modulation views (toolbar, panel, row) follow a processor's slot list. Message
    thread only; the processor outlives the views. */
namespace ModSlotFollowing
{
    /** Adds a listener to the processor's broadcasts and to those of its slot list. */
    void listen (InternalPlugin& processor, juce::ChangeListener& listener);

    /** Starts a view following the processor: it hears presses on its children, gets its
        default size, rebuilds its views of the slots once the message loop runs (after the
        editor around it is built) and hears the processor's broadcasts. */
    template <typename View>
    void start (View& view, InternalPlugin& processor)
    {
        view.addMouseListener (&view, true);

        juce::MessageManager::callAsync ([weak = juce::WeakReference<View> (&view)]
        {
            if (auto* self = weak.get())
                self->rebuildEditors();
        });

        view.setSize (430, 210);
        listen (processor, view);
    }

    /** Undoes start. */
    void stop (InternalPlugin& processor, juce::Component& view, juce::ChangeListener& listener);

    /** The slots to show, flagged modulators rebuilt first; null while the processor loads or
        saves a state (its broadcast afterwards brings the views up to date). */
    ModSlotList::Snapshot::Ptr slotsToShow (InternalPlugin& processor);
}
