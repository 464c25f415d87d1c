// Reads a window back from the X server. Kept apart from the test sources: Xlib's names
// (Window, Screen, None, ...) clash with JUCE's and the product's in a unity batch.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

namespace lumenara::test::detail
{
    std::vector<std::uint32_t> readWindow (unsigned long window, int width, int height)
    {
        std::vector<std::uint32_t> pixels;

        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return pixels;

        // Whatever the product's own connection has sent is drawn before the read.
        XSync (display, False);

        if (auto* image = XGetImage (display, (::Window) window, 0, 0, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap))
        {
            pixels.reserve ((size_t) width * (size_t) height);

            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels.push_back ((std::uint32_t) XGetPixel (image, x, y) & 0x00ffffffu);

            XDestroyImage (image);
        }

        XCloseDisplay (display);
        return pixels;
    }
}
