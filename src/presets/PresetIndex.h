#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

/** A frozen copy of a processor's library entries, made to be searched on another thread.

    The entries are copied when the index is built (on the thread that owns the live tree) and
    never changed afterwards, so any number of threads may search one index while the live
    tree goes on changing. The searched keys' texts are kept in lower case beside each copy. */
class PresetIndex : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PresetIndex>;   // never changed once built

    /** The keys a search looks in, in order. */
    static const juce::StringArray& searchKeys();

    /** The copies of every child of presets. */
    static Ptr build (const juce::ValueTree& presets);

    /** The search words: split at white space, with text in double quotes kept as one token
        (without its quote marks); empty words are dropped, so a blank text has none. */
    static juce::StringArray tokenize (const juce::String& text);

    /** The entries in which any searched key contains any token, ignoring case, each once and
        in the index's order. Nothing for a text without tokens. shouldStop, when given, is
        asked between entries. The trees returned are the index's own: copy them before
        adding them anywhere. */
    juce::Array<juce::ValueTree> search (const juce::String& text, const std::function<bool()>& shouldStop = {}) const;

    int size() const noexcept { return (int) items.size(); }

private:
    struct Item
    {
        juce::ValueTree entry;
        juce::StringArray values;   // lower case, of the keys the entry has
    };

    std::vector<Item> items;
};

/** The index of a live tree, built again only after the tree (or anything in it) changed.
    Message thread, like the tree it watches. */
class PresetIndexCache : private juce::ValueTree::Listener
{
public:
    PresetIndexCache() = default;
    ~PresetIndexCache() override { watched.removeListener (this); }

    PresetIndex::Ptr get (const juce::ValueTree& presets);

private:
    void forget() noexcept { index = nullptr; }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { forget(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override              { forget(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override       { forget(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override               { forget(); }
    void valueTreeRedirected (juce::ValueTree&) override                                { forget(); }

    juce::ValueTree watched;
    PresetIndex::Ptr index;

    JUCE_DECLARE_NON_COPYABLE (PresetIndexCache)
};
