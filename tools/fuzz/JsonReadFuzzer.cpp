// A service reply through JsonToJuceReader, as text decoded the way the program decodes any
// text from outside: it is converted into a tree or refused, and neither runs out of stack.

#include "FuzzSupport.h"

#include "framework/TextDecoding.h"
#include "online/JsonToJuceReader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::ValueTree tree ("reply");
    JsonToJuceReader reader;
    (void) reader.ReadJsonSynchronous (TextDecoding::decode (data, size), tree);
    return 0;
}
