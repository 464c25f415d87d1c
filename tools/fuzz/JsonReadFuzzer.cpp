// A service reply through JsonToJuceReader, as text decoded the way the program decodes any
// text from outside: it is converted into a tree or refused, and neither runs out of stack.
// Every name and text of a tree taken is valid UTF-8: an escaped surrogate reaches it only as
// one character of a pair, or as U+FFFD.

#include "FuzzSupport.h"

#include "framework/TextDecoding.h"
#include "online/JsonToJuceReader.h"

namespace
{
    bool isValid (const juce::String& text)
    {
        return TextDecoding::isValidUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    bool holdsOnlyValidText (const juce::ValueTree& tree)
    {
        if (! isValid (tree.getType().toString()))
            return false;

        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            if (! isValid (name.toString()) || (tree[name].isString() && ! isValid (tree[name].toString())))
                return false;
        }

        for (const auto& child : tree)
            if (! holdsOnlyValidText (child))
                return false;

        return true;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::ValueTree tree ("reply");
    JsonToJuceReader reader;

    if (reader.ReadJsonSynchronous (TextDecoding::decode (data, size), tree) && ! holdsOnlyValidText (tree))
        FuzzSupport::fail ("a reply taken holds text that is not valid UTF-8");

    return 0;
}
