// The clip player's panels in the effects chain are built here, on the view side, so the
// clip player's engine includes no view.
#include "clipplayer/SamplePlayerEffectsHost.h"

#include "clipplayer/SamplePlayer.h"
#include "clipplayer/views/CueControl.h"
#include "clipplayer/views/SamplePlayerUI.h"
#include "clipplayer/views/SimpleHolder.h"
#include "ui/editor/AudioNodeUI.h"
#include "ui/editor/DynamicControl.h"
#include "ui/editor/EffectRowUI.h"
#include "ui/editor/EffectsRack.h"
#include "ui/editor/SyncControl.h"
#include "ui/modulation/ADSR_ControlUI.h"
#include "ui/modulation/AutoModLayout.h"

// Each call builds a new component and keeps no reference to it here, so asking twice for one
// index gives two separate views. An index outside 0 to 6 gives nullptr.
juce::Component* SamplePlayerEffectsHost::createCustomControl (int index)
{
    switch (index)
    {
        case 0:  return new AudioNodeUI (&player.outNode, displayName);
        case 1:  return new SamplePlayerUI (&player);
        case 2:  return new SyncControl (&player);
        case 3:  return new CueControl (&player);
        case 4:  return new EffectsRack (this);
        case 5:  return new AutoModLayout (&player, 0);
        case 6:  return new ADSR_ControlUI (&player.envelope);
        default: return nullptr;
    }
}

// The order of the array is fixed: output node, player panel, controls container, then the effects
// by slot number.
juce::Array<juce::Component*> SamplePlayerEffectsHost::buildUIArray()
{
    juce::Array<juce::Component*> views;
    views.add (new SimpleHolder (createCustomControl (0)));

    views.add (new SimpleHolder (new SamplePlayerUI (&player)));

    views.add (new ControlsContainer (this));

    // A slot without a plugin is skipped, so positions after it move up: four slots with one empty
    // give 3 + 3 = 6 views.
    for (int i = 0; i < getNumEffects(); ++i)
        if (auto slot = getPluginRef (i))
            views.add (slot->getEffectRowItem());

    return views;
}
