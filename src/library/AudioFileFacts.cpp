/*
 * Takes what is needed from one opening of an audio file, then answers questions about length and
 * name without touching the disk again.
 */
#include "AudioFileFacts.h"

#include "framework/AudioFileOpener.h"

AudioFileFacts AudioFileFacts::read (const juce::File& f)
{
    AudioFileFacts facts;
    facts.file = f;

    AudioFileOpener::Opened opened;

    if (const auto result = AudioFileOpener::open (f, opened); result.failed())
    {
        // Rate and length stay at zero here, so both length methods return 0.
        facts.refusal = result.getErrorMessage();
        return facts;
    }

    facts.decodable = true;
    facts.lengthInSamples = opened.frames;
    facts.sampleRate = opened.reader->sampleRate;
    facts.metadata = opened.reader->metadataValues;

    return facts;
}

double AudioFileFacts::getLengthInSeconds() const noexcept
{
    // A float holds 24 significant bits, so 16777217 samples count as 16777216.
    return sampleRate > 0.0 ? (double) (float) lengthInSamples / sampleRate : 0.0;
}

int AudioFileFacts::getWholeSeconds() const noexcept
{
    // Truncation matters at the limit: 2645999 samples at 44100 Hz give 59, one more gives 60.
    return sampleRate > 0.0 ? (int) ((double) lengthInSamples / sampleRate) : 0;
}

bool AudioFileFacts::isPreviewName (const juce::File& f)
{
    return f.getFileNameWithoutExtension().endsWith ("_p");
}

juce::String AudioFileFacts::legalName (const juce::File& f)
{
    return juce::File::createLegalFileName (f.getFileNameWithoutExtension());
}
