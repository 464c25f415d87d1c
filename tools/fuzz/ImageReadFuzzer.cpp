// A picture from outside through ImageReader, as a downloaded or chosen file holds it: it is
// decoded or refused, never read past its end, and a picture taken is within the size limits
// and of a pixel format the views draw.

#include "FuzzSupport.h"

#include "framework/ImageReader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::Image picture;
    const auto result = ImageReader::decode (data, size, picture);

    if (result.wasOk() != picture.isValid())
        FuzzSupport::fail ("a picture was refused and given, or taken and not given");

    if (! picture.isValid())
        return 0;

    if (picture.getWidth() > ImageReader::maxSide || picture.getHeight() > ImageReader::maxSide
         || (juce::int64) picture.getWidth() * picture.getHeight() > ImageReader::maxPixels)
        FuzzSupport::fail ("a picture past the size limits was taken");

    if (! picture.isARGB() && ! picture.isRGB())
        FuzzSupport::fail ("a picture in a pixel format the views do not draw");

    return 0;
}
