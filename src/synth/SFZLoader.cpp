/*
 * Runs one SFZ import on a thread of its own, started by the constructor and stopped in the
 * destructor before the members go.
 */
#include "SFZLoader.h"

#include "LumenaraSynthAP.h"

#include "framework/BoundedThreadStop.h"

SFZLoader::SFZLoader (LumenaraSynthAP& o, const juce::File& sfzFile, bool isNewPreset)
    : juce::Thread ("sfz-Loader"), owner (o), file (sfzFile), newPreset (isNewPreset)
{
    startThread();
}

SFZLoader::~SFZLoader()
{
    BoundedThreadStop::stopForDestruction (*this);
}

void SFZLoader::run()
{
    owner.loadSFZFile (file, newPreset);
}
