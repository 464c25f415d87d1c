#include "ImagePixelLoops.h"

namespace ImagePixelLoopsDetail
{
    // A premultiplied ARGB pixel as one 32-bit word: alpha and green in the odd bytes, red and
    // blue in the even ones, so two channels are multiplied at once in 16-bit lanes.
    constexpr juce::uint32 evenMask = 0x00ff00ffu;

    inline juce::uint32 clampLanes (juce::uint32 x) noexcept
    {
        return (x | (0x01000100u - ((x >> 8) & 0x00010001u))) & evenMask;
    }

    /** `src` scaled by alpha (0..256) blended over `dst`, as PixelARGB::blend (src, alpha). */
    inline juce::uint32 blend (juce::uint32 dst, juce::uint32 src, juce::uint32 alpha) noexcept
    {
        auto rb = ((alpha * (src & evenMask)) >> 8) & evenMask;
        auto ag = ((alpha * ((src >> 8) & evenMask)) >> 8) & evenMask;
        const auto inverse = 0x100u - (ag >> 16);
        rb += ((dst & evenMask) * inverse >> 8) & evenMask;
        ag += (((dst >> 8) & evenMask) * inverse >> 8) & evenMask;
        return clampLanes (rb) | (clampLanes (ag) << 8);
    }

    /** Four neighbours weighted by the fractions fx, fy (0..255) of the way to the second of each. */
    inline juce::uint32 bilinear (juce::uint32 p00, juce::uint32 p10, juce::uint32 p01, juce::uint32 p11,
                                  juce::uint32 fx, juce::uint32 fy) noexcept
    {
        const auto w11 = (fx * fy) >> 8;
        const auto w10 = (fx * (256u - fy)) >> 8;
        const auto w01 = ((256u - fx) * fy) >> 8;
        const auto w00 = 256u - w11 - w10 - w01;

        const auto rb = (p00 & evenMask) * w00 + (p10 & evenMask) * w10 + (p01 & evenMask) * w01 + (p11 & evenMask) * w11;
        const auto ag = ((p00 >> 8) & evenMask) * w00 + ((p10 >> 8) & evenMask) * w10
                      + ((p01 >> 8) & evenMask) * w01 + ((p11 >> 8) & evenMask) * w11;
        return ((rb >> 8) & evenMask) | (ag & ~evenMask);
    }
}

void ImagePixelLoops::multiplyAllAlphas (juce::Image& image, float amount) noexcept
{
    jassert (image.isARGB());

    // PixelARGB::multiplyAlpha's rounding (255 leaves a pixel as it is) applied to each of a
    // premultiplied pixel's four bytes alike, which the compiler turns into 16-bit vector lanes.
    const auto m = (juce::uint16) ((int) (juce::jlimit (0.0f, 1.0f, amount) * 255.0f) + 1);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const auto rowBytes = data.width * data.pixelStride;

    for (int y = 0; y < data.height; ++y)
    {
        auto* bytes = data.getLinePointer (y);
        for (int i = 0; i < rowBytes; ++i)
            bytes[i] = (juce::uint8) ((juce::uint16) (bytes[i] * m) >> 8);
    }
}

void ImagePixelLoops::blendTransformed (juce::Image& dest, const juce::Image& source,
                                        const juce::AffineTransform& transform, float opacity, bool smooth) noexcept
{
    using namespace ImagePixelLoopsDetail;
    jassert (dest.isARGB() && source.isARGB());

    if (source.isNull() || dest.isNull() || transform.isSingularity())
        return;

    const auto alpha = (juce::uint32) juce::jlimit (0, 256, juce::roundToInt (opacity * 256.0f));
    if (alpha == 0)
        return;

    const juce::Image::BitmapData out (dest, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const auto inverse = transform.inverted();
    const auto w = in.width, h = in.height;

    // Source positions in 16.16 fixed point, stepped along each destination row. Smooth reads
    // take pixel centres (a half-pixel shift each way), as JUCE's filtered drawing does.
    const auto half = smooth ? 0.5f : 0.0f;
    const auto stepX = juce::roundToInt (inverse.mat00 * 65536.0f);
    const auto stepY = juce::roundToInt (inverse.mat10 * 65536.0f);
    const auto limitX = (juce::int64) w << 16, limitY = (juce::int64) h << 16;

    for (int y = 0; y < out.height; ++y)
    {
        auto* row = reinterpret_cast<juce::uint32*> (out.getLinePointer (y));
        auto start = juce::Point<float> (half, (float) y + half).transformedBy (inverse);
        auto sx = (juce::int64) std::floor ((start.x - half) * 65536.0f);
        auto sy = (juce::int64) std::floor ((start.y - half) * 65536.0f);

        for (int x = 0; x < out.width; ++x, sx += stepX, sy += stepY)
        {
            // Only where the pixel's centre lies on the source.
            const auto cx = sx + (smooth ? 0x8000 : 0), cy = sy + (smooth ? 0x8000 : 0);
            if (cx < 0 || cy < 0 || cx >= limitX || cy >= limitY)
                continue;

            const auto ix = (int) (sx >> 16), iy = (int) (sy >> 16);
            juce::uint32 p;

            if (smooth)
            {
                juce::uint32 p00, p10, p01, p11;
                if ((unsigned) ix < (unsigned) (w - 1) && (unsigned) iy < (unsigned) (h - 1))
                {
                    const auto* r0 = reinterpret_cast<const juce::uint32*> (in.getLinePointer (iy)) + ix;
                    const auto* r1 = reinterpret_cast<const juce::uint32*> (in.getLinePointer (iy + 1)) + ix;
                    p00 = r0[0], p10 = r0[1], p01 = r1[0], p11 = r1[1];
                }
                else
                {
                    // At the edges the outermost pixels stand in for those beyond.
                    const auto x0 = juce::jlimit (0, w - 1, ix), x1 = juce::jlimit (0, w - 1, ix + 1);
                    const auto* r0 = reinterpret_cast<const juce::uint32*> (in.getLinePointer (juce::jlimit (0, h - 1, iy)));
                    const auto* r1 = reinterpret_cast<const juce::uint32*> (in.getLinePointer (juce::jlimit (0, h - 1, iy + 1)));
                    p00 = r0[x0], p10 = r0[x1], p01 = r1[x0], p11 = r1[x1];
                }

                if ((p00 | p10 | p01 | p11) == 0)
                    continue;

                p = p00 == p10 && p00 == p01 && p00 == p11
                      ? p00
                      : bilinear (p00, p10, p01, p11, (juce::uint32) (sx >> 8) & 255u, (juce::uint32) (sy >> 8) & 255u);
            }
            else
            {
                p = reinterpret_cast<const juce::uint32*> (in.getLinePointer (iy))[ix];
            }

            if (p != 0)
                row[x] = blend (row[x], p, alpha);
        }
    }
}

void ImagePixelLoops::blendColumnsBelow (juce::Image& dest, const float* tops, const juce::PixelARGB* colours) noexcept
{
    using namespace ImagePixelLoopsDetail;
    jassert (dest.isARGB());

    const juce::Image::BitmapData out (dest, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < out.height; ++y)
    {
        auto* row = reinterpret_cast<juce::uint32*> (out.getLinePointer (y));
        const auto rowTop = (float) y, rowBottom = (float) (y + 1);

        for (int x = 0; x < out.width; ++x)
        {
            const auto top = tops[x];
            if (top >= rowBottom)
                continue;

            const auto cover = top <= rowTop ? 256u : (juce::uint32) ((rowBottom - top) * 256.0f);
            if (cover > 0)
                row[x] = blend (row[x], colours[x].getNativeARGB(), cover);
        }
    }
}
