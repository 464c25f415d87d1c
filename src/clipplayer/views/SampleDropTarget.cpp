/*
 * Does the shared drop work: hover state, first dropped file, and local copy or download for a web
 * address.
 */
#include "SampleDropTarget.h"

#include "clipplayer/SamplePlayer.h"
#include "online/DownloadLocation.h"

void SampleDropTarget::setDragOver (bool isOver)
{
    dragOver = isOver;
    view.repaint();
}

void SampleDropTarget::filesDropped (const juce::StringArray& files, int, int)
{
    if (auto* p = getSamplePlayer(); p != nullptr && ! files.isEmpty())
        p->loadAudio (juce::File (files[0]));
    // Runs even when nothing was loaded, so the highlight does not stay on after the drop.
    setDragOver (false);
}

void SampleDropTarget::loadWebAddress (SamplePlayer& player, const juce::String& address)
{
    const juce::URL url (address);
    const auto local = DownloadLocation::forAddress (url);
    if (local.existsAsFile())
        player.loadAudio (local);
    else if (local != juce::File())
        player.apiAdaptor.download (url);
}
