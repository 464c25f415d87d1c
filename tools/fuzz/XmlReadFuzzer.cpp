// XML from outside through BoundedXmlRead, as the text of a preset or a settings file and as a
// host state in its older XML form: whatever the checker lets through reaches JUCE's parser,
// which must end without exhausting its stack.

#include "FuzzSupport.h"

#include "framework/BoundedXmlRead.h"
#include "framework/TextDecoding.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::unique_ptr<juce::XmlElement> xml;
    (void) BoundedXmlRead::parse (TextDecoding::decode (data, size), xml);

    // The same bytes as a state: the fuzzer finds the form's magic number in the seeds.
    (void) BoundedXmlRead::parseState (data, size, xml);
    return 0;
}
