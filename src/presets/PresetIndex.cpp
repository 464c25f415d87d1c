/*
 * Makes a searchable snapshot of a live tree of library entries. build copies each child and joins
 * its searched values into one lower-case text; search cuts its query into lower-case words and
 * takes an entry when at least one word occurs in that text. The cache keeps one snapshot until it
 * hears the watched tree change, and the next get builds a new one; holders of the old one keep it
 * alive by reference count.
 */
#include "PresetIndex.h"

#include <cstring>
#include <string>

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
        // The searched values in one text, one per line: a search then looks for each word in
        // one text per entry. No word holds a line break, so none matches across two values.
        juce::String text;
        for (const auto& id : ids)
            if (const auto* value = child.getPropertyPointer (id))
                text << value->toString().toLowerCase() << '\n';

        // createCopy gives a tree without a parent, which later edits to the live one do not
        // reach.
        Item item { child.createCopy(), {} };
        if (text.isNotEmpty())
            item.values.add (text);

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
        // The quote marks are still on the token here: Warm "Deep Pad" warm ends as the two words
        // warm and deep pad.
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

    // Compared as UTF-8 bytes: one lower-case text contains another exactly when its bytes
    // contain the other's.
    std::vector<std::string> words;
    for (const auto& t : tokens)
        words.emplace_back (t.toStdString());

    for (const auto& item : items)
    {
        if (shouldStop && shouldStop())
            break;

        // An entry with none of the searched keys has no text, and getReference (0) below needs
        // one.
        if (item.values.isEmpty())
            continue;

        const auto* text = item.values.getReference (0).toRawUTF8();
        const auto matches = std::any_of (words.begin(), words.end(), [text] (const std::string& w)
        {
            return std::strstr (text, w.c_str()) != nullptr;
        });

        if (matches)
            found.add (item.entry);
    }

    return found;
}

PresetIndex::Ptr PresetIndexCache::get (const juce::ValueTree& presets)
{
    // Compares identity, not content: an equal copy counts as another tree.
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
