#pragma once

#include "JsonTextCheck.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

/** Turns a JSON reply of the service into a value tree, which is what the rest of the system
    reads: an object's members become children named by their key (objects and arrays) or
    properties (anything else), an array's elements become children "object" and "array" or
    the text properties "0", "1", ... of the tree that holds the array.

    Members are visited from the last to the first, so children and properties appear in the
    reverse of their order in the text: {"a": 1, "b": [{"x": "y"}, 5], "c": {"d": true}} gives
    a child "c" (d = true), a child "b" holding a child "object" (x = "y") and the property
    "1" = "5", and a = 1 on the tree itself.

    A reader is used by one thread for one conversion: make one on the stack, call
    ReadJsonSynchronous, let it go. A large reply can instead be parsed (ReadJson) and
    converted on the reader's own thread "json reader thread" (startThread()), which fills the
    tree under the tree lock, if one is given, and then sends a change message. */
class JsonToJuceReader : public juce::Thread,
                         public juce::ChangeBroadcaster
{
public:
    JsonToJuceReader();
    ~JsonToJuceReader() override;

    /** Parses the text and converts it into tree (which keeps what it held; callers pass an
        empty one). Returns false, leaving the tree alone, for anything that is not a JSON
        object or array (a scalar such as "abc" or 42, an HTML page, a truncated reply) and for
        what JsonTextCheck refuses: a string that is not valid UTF-8, a text nested deeper than
        maxNesting levels, which would exhaust the stack, numbers the parser would overflow
        on, and arrays or objects too long to convert in reasonable time. getError() then says
        why. The text is first rewritten as JsonTextRewrite does, so that a character beyond
        U+FFFF escaped as a pair is one character and an integer beyond 64 bits a double. An
        empty or blank text is valid JSON without content: true, and the tree stays empty. */
    bool ReadJsonSynchronous (const juce::String& text, juce::ValueTree& tree);

    /** Parses the text and makes tree the one the reader's thread fills; the same rules as
        ReadJsonSynchronous, but nothing is converted until the thread runs. */
    bool ReadJson (const juce::String& text, juce::ValueTree& tree);

    /** The lock the thread holds while it writes the tree (none unless set; it must outlive
        the conversion). */
    void setTreeLock (juce::CriticalSection* lock) noexcept     { treeLock = lock; }

    /** Converts the parsed text into the tree, under the tree lock, then sends a change
        message. */
    void run() override;

    /** Keeps the tree of a track in the per-user "TrackData" folder as a binary value tree
        named after its "Artist" and "filename" (made safe as file names), and sends a change
        message; the path it then reports (getSavedPath) is the tree's "path". Nothing is
        written for a tree without both, or when the file cannot be written. */
    bool saveToFile();
    juce::String getSavedPath() const                           { return savedPath; }

    /** Converts one parsed value into tree: an object's members, or an array's elements
        straight into tree. False (nothing changed) for a void or scalar value. */
    bool ReadObject (const juce::var& value, juce::ValueTree& tree, juce::uint16 depth);

    /** Converts the elements of an array into tree (see the class comment). */
    bool ReadArray (const juce::var& value, juce::ValueTree& tree, juce::uint16 depth);

    static void AddChildToTree (const juce::Identifier& type, juce::ValueTree& tree);
    static void AddPropertyToTree (const juce::String& name, const juce::var& value, juce::ValueTree& tree);

    /** The value the last text parsed to (void before the first). */
    const juce::var& getParsedJson() const noexcept { return parsedJson; }

    /** Why the last text was refused, as a clause that follows "a text that" ("is not
        JSON", "nests deeper than 256 levels", ...); empty when it was read. */
    const juce::String& getError() const noexcept  { return error; }

    /** Deeper texts are refused before parsing; the service's replies nest a few levels. */
    static constexpr int maxNesting = JsonTextCheck::maxNesting;

private:
    juce::CriticalSection* treeLock = nullptr;
    juce::ValueTree targetTree;
    juce::String savedPath;
    juce::var parsedJson;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (JsonToJuceReader)
};
