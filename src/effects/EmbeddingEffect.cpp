/*
 * Keeps a list of embedded processors, passes the play head on to them and can fold their loading
 * state into the effect's own. A derived constructor fills the list through embed; the later walks
 * take no lock, so the list must not change once they can run.
 */
#include "EmbeddingEffect.h"

#include <algorithm>

EmbeddingEffect::EmbeddingEffect (const BusesProperties& buses)
    : InternalPlugin (buses)
{
}

juce::AudioProcessor::BusesProperties EmbeddingEffect::stereoBuses()
{
    return BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                            .withOutput ("Out", juce::AudioChannelSet::stereo(), true);
}

void EmbeddingEffect::embed (std::initializer_list<InternalPlugin*> parts, bool loadsWithParts)
{
    embedded.insert (embedded.end(), parts);
    // Sticky: after one call passes true, parts named by other calls count too.
    loadingFollowsParts = loadingFollowsParts || loadsWithParts;
}

void EmbeddingEffect::setPlayHead (juce::AudioPlayHead* head)
{
    InternalPlugin::setPlayHead (head);

    for (auto* part : embedded)
        part->setPlayHead (head);
}

bool EmbeddingEffect::isLoading() const
{
    if (InternalPlugin::isLoading())
        return true;

    return loadingFollowsParts && isAnyPartLoading();
}

bool EmbeddingEffect::isAnyPartLoading() const
{
    return std::any_of (embedded.begin(), embedded.end(), [] (const InternalPlugin* part) { return part->isLoading(); });
}
