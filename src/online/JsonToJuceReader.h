#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Turns a JSON reply of the service into a value tree, which is what the rest of the system
    reads: an object's members become children named by their key (objects and arrays) or
    properties (anything else), an array's elements become children "object" and "array" or
    the text properties "0", "1", ... of the tree that holds the array.

    Members are visited from the last to the first, so children and properties appear in the
    reverse of their order in the text: {"a": 1, "b": [{"x": "y"}, 5], "c": {"d": true}} gives
    a child "c" (d = true), a child "b" holding a child "object" (x = "y") and the property
    "1" = "5", and a = 1 on the tree itself.

    A reader is used by one thread for one conversion: make one on the stack, call
    ReadJsonSynchronous, let it go. */
class JsonToJuceReader
{
public:
    JsonToJuceReader() = default;

    /** Parses the text and converts it into tree (which keeps what it held; callers pass an
        empty one). Returns false, leaving the tree alone, for anything that is not a JSON
        object or array: a scalar ("abc", 42), an HTML page, a truncated reply, or a text nested
        deeper than maxNesting levels, which would exhaust the stack. An empty or blank text is
        valid JSON without content: true, and the tree stays empty. */
    bool ReadJsonSynchronous (const juce::String& text, juce::ValueTree& tree);

    /** Converts one parsed value into tree: an object's members, or an array's elements
        straight into tree. False (nothing changed) for a void or scalar value. */
    bool ReadObject (const juce::var& value, juce::ValueTree& tree, juce::uint16 depth);

    /** Converts the elements of an array into tree (see the class comment). */
    bool ReadArray (const juce::var& value, juce::ValueTree& tree, juce::uint16 depth);

    static void AddChildToTree (const juce::Identifier& type, juce::ValueTree& tree);
    static void AddPropertyToTree (const juce::String& name, const juce::var& value, juce::ValueTree& tree);

    /** The value the last text parsed to (void before the first). */
    const juce::var& getParsedJson() const noexcept { return parsedJson; }

    /** Deeper texts are refused before parsing; the service's replies nest a few levels. */
    static constexpr int maxNesting = 256;

private:
    static bool isNestedTooDeeply (const juce::String& text);

    juce::var parsedJson;

    JUCE_DECLARE_NON_COPYABLE (JsonToJuceReader)
};
