#include "PresetIndex.h"

const juce::StringArray& PresetIndex::searchKeys()
{
    static const juce::StringArray keys { "name", "group", "comments", "tags", "title", "preset_name", "pack_name" };
    return keys;
}

PresetIndex::Ptr PresetIndex::build (const juce::ValueTree& presets)
{
    static const auto ids = []
    {
        std::vector<juce::Identifier> list;
        for (const auto& key : searchKeys())
            list.emplace_back (key);
        return list;
    }();

    auto index = new PresetIndex();
    index->items.reserve ((size_t) presets.getNumChildren());

    for (const auto& child : presets)
    {
        Item item { child.createCopy(), {} };

        for (const auto& id : ids)
            if (const auto* value = child.getPropertyPointer (id))
                item.values.add (value->toString().toLowerCase());

        index->items.push_back (std::move (item));
    }

    return Ptr (index);
}

juce::StringArray PresetIndex::tokenize (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, " \t\r\n", "\"");

    juce::StringArray words;
    for (auto token : tokens)
    {
        token = token.trim().unquoted().trim();
        if (token.isNotEmpty())
            words.addIfNotAlreadyThere (token.toLowerCase());
    }

    return words;
}

juce::Array<juce::ValueTree> PresetIndex::search (const juce::String& text, const std::function<bool()>& shouldStop) const
{
    juce::Array<juce::ValueTree> found;
    const auto tokens = tokenize (text);

    if (tokens.isEmpty())
        return found;

    for (const auto& item : items)
    {
        if (shouldStop && shouldStop())
            break;

        const auto matches = std::any_of (item.values.begin(), item.values.end(), [&tokens] (const juce::String& value)
        {
            return std::any_of (tokens.begin(), tokens.end(), [&value] (const juce::String& t) { return value.contains (t); });
        });

        if (matches)
            found.add (item.entry);
    }

    return found;
}

PresetIndex::Ptr PresetIndexCache::get (const juce::ValueTree& presets)
{
    if (presets != watched)
    {
        watched.removeListener (this);
        watched = presets;
        watched.addListener (this);
        forget();
    }

    if (index == nullptr)
        index = PresetIndex::build (watched);

    return index;
}
