// A stored sample bank from outside (a binary "SFZPreset" tree and its audio, one FLAC file
// "<bank>_sample.flac", as the service sends them) through the load that restoring a state
// runs, SfzInstrument::loadReplacing: refused with its reason, or taken with at least one
// sound; the bank's audio, decoded on demand, is then decoded whole, as notes would read it.
//
// The input: one byte whose lowest bit says where the audio lies (beside the bank, as a bank
// made here or shipped has it, or where downloads go, which a damaged file is deleted from),
// then the two files as FuzzSupport::splitInTwo cuts them: the tree, then the audio.

#include "FuzzInstrumentLoad.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    const auto downloaded = (data[0] & 1) != 0;
    const auto parts = FuzzSupport::splitInTwo (data + 1, size - 1);

    const auto& folder = FuzzSupport::scratchFolder ("bank");
    folder.deleteRecursively();

    const auto bank = folder.getChildFile ("Bank");
    const auto audio = (downloaded ? folder.getChildFile ("Downloads") : folder).getChildFile ("Bank_sample.flac");
    audio.getParentDirectory().createDirectory();
    bank.replaceWithData (parts.first, parts.firstSize);
    audio.replaceWithData (parts.second, parts.secondSize);

    if (downloaded)
        FuzzInstrumentLoad::load (bank, [audio] (const juce::String&) { return audio; });
    else
        FuzzInstrumentLoad::load (bank);

    return 0;
}
