// XML from outside through BoundedXmlRead, as the text of a preset or a settings file and as a
// host state in its older XML form: whatever the checker lets through reaches JUCE's parser,
// which must end without exhausting its stack, and read the text without error to the very
// depth the checker measured.

#include "FuzzSupport.h"

#include "framework/BoundedXmlRead.h"
#include "framework/TextDecoding.h"
#include "support/XmlDepth.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = TextDecoding::decode (data, size);
    std::unique_ptr<juce::XmlElement> xml;

    if (BoundedXmlRead::parse (text, xml).wasOk())
    {
        const auto depth = lumenara::test::xmlDepth (*xml);
        if (! BoundedXmlRead::isWellFormed (text, depth) || BoundedXmlRead::isWellFormed (text, depth - 1))
            FuzzSupport::fail ("the checker measured another depth than JUCE's parser read");
    }
    else if (BoundedXmlRead::isWellFormed (text, std::numeric_limits<int>::max()))
    {
        // Taken by the checker when deeper than its limit: JUCE's parser reads it too, without
        // error (a text this short nests no deeper than the stack holds).
        if (text.length() < 4000)
        {
            juce::XmlDocument document (text);
            if (document.getDocumentElement() == nullptr || document.getLastParseError().isNotEmpty())
                FuzzSupport::fail ("the checker took a text that JUCE's parser reads with an error");
        }
    }

    // The same bytes as a state: the fuzzer finds the form's magic number in the seeds.
    (void) BoundedXmlRead::parseState (data, size, xml);
    return 0;
}
