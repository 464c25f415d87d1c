// An SFZ instrument from outside (its text and a sample it names) through the load an import
// runs, SfzInstrument::loadReplacing: SfzTextReader's tree, the walk of its headers and
// opcodes, and the sample read through AudioFileOpener and cut into regions. It is refused
// with its reason, or taken with at least one sound.
//
// The input: the two files as FuzzSupport::splitInTwo cuts them, the SFZ text, then the
// sample's bytes, which are written under each name below so that the text may name any.

#include "FuzzInstrumentLoad.h"
#include "FuzzSupport.h"

namespace
{
    constexpr const char* sampleNames[] { "s.wav", "s.aif", "s.flac", "s.ogg", "s.mp3" };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto parts = FuzzSupport::splitInTwo (data, size);

    const auto& folder = FuzzSupport::scratchFolder ("sfz");
    folder.deleteRecursively();
    folder.createDirectory();

    const auto sfz = folder.getChildFile ("instrument.sfz");
    sfz.replaceWithData (parts.first, parts.firstSize);

    for (auto* name : sampleNames)
        folder.getChildFile (name).replaceWithData (parts.second, parts.secondSize);

    FuzzInstrumentLoad::load (sfz);
    return 0;
}
