/*
 * Puts MP3 decoding behind JUCE's format interface: opening is left to
 * Mp3AudioFormatReader::create, and asking for a writer gets nullptr.
 */
#include "Mp3AudioFormat.h"

#include "Mp3AudioFormatReader.h"

Mp3AudioFormat::Mp3AudioFormat()
    : juce::AudioFormat (Mp3AudioFormatReader::formatName, ".mp3")
{
}

juce::Array<int> Mp3AudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
}

juce::Array<int> Mp3AudioFormat::getPossibleBitDepths()
{
    return { 32 };
}

juce::AudioFormatReader* Mp3AudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    // release() hands ownership to the caller; a refused stream gives an empty pointer, which
    // comes out as nullptr.
    return Mp3AudioFormatReader::create (sourceStream, deleteStreamIfOpeningFails).release();
}

juce::AudioFormatWriter* Mp3AudioFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int)
{
    return nullptr;
}
