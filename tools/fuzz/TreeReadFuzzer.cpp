// A binary value tree from outside (a host state, a stored bank, a settings file) through the
// strict reader: refused, or taken whole; a tree taken is then written out as XML, which reads
// every value as text, as the program's own uses of it do.

#include "FuzzSupport.h"

#include "framework/StrictTreeReader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto tree = readWholeValueTree (data, size);

    if (tree.isValid())
        if (const auto xml = tree.createXml())
            (void) xml->toString();

    return 0;
}
