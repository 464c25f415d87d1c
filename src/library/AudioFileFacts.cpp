#include "AudioFileFacts.h"

#include "framework/BoundedFileRead.h"

AudioFileFacts AudioFileFacts::read (const juce::File& f, juce::AudioFormatManager& formats)
{
    AudioFileFacts facts;
    facts.file = f;

    if (BoundedFileRead::check (f).failed())
        return facts;

    if (std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (f) })
    {
        if (reader->sampleRate > 0.0 && reader->lengthInSamples >= 0)
        {
            facts.decodable = true;
            facts.lengthInSamples = reader->lengthInSamples;
            facts.sampleRate = reader->sampleRate;
            facts.metadata = reader->metadataValues;
        }
    }

    return facts;
}

double AudioFileFacts::getLengthInSeconds() const noexcept
{
    return sampleRate > 0.0 ? (double) (float) lengthInSamples / sampleRate : 0.0;
}

int AudioFileFacts::getWholeSeconds() const noexcept
{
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
