#pragma once

#include <juce_core/juce_core.h>

/** Reading XML that comes from outside (a preset, a host state in its older XML form, a
    settings file) in a way that always ends: JUCE's parser descends once per nested element
    on the stack, so a document nested some thousands of levels deep would overflow it. Such
    a document is refused before it is parsed; no file this program writes nests more than a
    few levels. The text is decoded as TextDecoding does, so bytes that are not valid UTF-8
    reach the parser only as valid characters. Any thread. */
struct BoundedXmlRead
{
    /** The deepest nesting of elements that is parsed. */
    static constexpr int maxDepth = 256;

    /** Parses the text; fails, saying why, for text that is not well-formed XML (see
        isWellFormed) or nests deeper than maxDepth. */
    static juce::Result parse (const juce::String& text, std::unique_ptr<juce::XmlElement>& result);

    /** The same for a file read with BoundedFileRead's checks and size limit; messages name
        the file. */
    static juce::Result parseFile (const juce::File& file, juce::int64 maxBytes, std::unique_ptr<juce::XmlElement>& result);

    /** Whether the data starts as AudioProcessor::copyXmlToBinary writes a state. */
    static bool isXmlState (const void* data, size_t size) noexcept;

    /** Parses a state in that form (what AudioProcessor::getXmlFromBinary reads). */
    static juce::Result parseState (const void* data, size_t size, std::unique_ptr<juce::XmlElement>& result);

    /** Whether the text is plain well-formed XML nested no deeper than depthLimit (the root
        element is the first level, and an empty element counts as one): elements with quoted
        attribute values, text, XML's own character references, comments and character data,
        processing instructions only before the root element (JUCE's parser may never end on
        one inside an element), and no document type (this program never writes one, and its
        entities could name other files). Such a text is read by JUCE's parser exactly as it
        is laid out, to the same depth. When not, problem says why, in words that follow the
        name of what was read ("nests its elements more than …"). */
    static bool isWellFormed (const juce::String& text, int depthLimit, juce::String* problem = nullptr);
};
