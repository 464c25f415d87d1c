/*
 * Computes the complex frequency response of textbook filters, as expected values for tests. Each
 * design function derives its shared terms through Terms and fills a Biquad, which the caller then
 * evaluates at a chosen frequency with at or magnitude. No samples are filtered and no state is
 * kept, so the calls can come in any order.
 */
#pragma once

#include <cmath>
#include <complex>

/** Second-order sections straight from the formulas of the "Audio EQ Cookbook" (R. Bristow-
    Johnson), written out here so that the filters under test are checked against the formulas
    and not against the code's own designs. */
namespace rbj
{
    struct Biquad
    {
        // The designs fill these by position, so changing the order of the fields would silently
        // change the filters. a0 is generally not 1: at divides by the whole denominator, and a
        // comparison with normalised coefficients needs a division by a0 first.
        double b0, b1, b2, a0, a1, a2;

        /** H(e^jw) at frequency f. */
        std::complex<double> at (double f, double sampleRate) const
        {
            const auto z = std::polar (1.0, -2.0 * M_PI * f / sampleRate);   // z^-1
            return (b0 + z * (b1 + z * b2)) / (a0 + z * (a1 + z * a2));
        }

        double magnitude (double f, double sampleRate) const { return std::abs (at (f, sampleRate)); }
    };

    struct Terms
    {
        // At f0 = fs / 4, cosw is 0 and alpha is 1 / (2 q). q must not be 0.
        double cosw, alpha;

        Terms (double sampleRate, double f0, double q)
            : cosw (std::cos (2.0 * M_PI * f0 / sampleRate)),
              alpha (std::sin (2.0 * M_PI * f0 / sampleRate) / (2.0 * q)) {}
    };

    inline Biquad lowPass (double fs, double f0, double q)
    {
        const Terms t (fs, f0, q);
        return { (1.0 - t.cosw) / 2.0, 1.0 - t.cosw, (1.0 - t.cosw) / 2.0, 1.0 + t.alpha, -2.0 * t.cosw, 1.0 - t.alpha };
    }

    inline Biquad highPass (double fs, double f0, double q)
    {
        const Terms t (fs, f0, q);
        return { (1.0 + t.cosw) / 2.0, -(1.0 + t.cosw), (1.0 + t.cosw) / 2.0, 1.0 + t.alpha, -2.0 * t.cosw, 1.0 - t.alpha };
    }

    /** Constant 0 dB peak gain. */
    inline Biquad bandPass (double fs, double f0, double q)
    {
        const Terms t (fs, f0, q);
        return { t.alpha, 0.0, -t.alpha, 1.0 + t.alpha, -2.0 * t.cosw, 1.0 - t.alpha };
    }

    inline Biquad notch (double fs, double f0, double q)
    {
        const Terms t (fs, f0, q);
        return { 1.0, -2.0 * t.cosw, 1.0, 1.0 + t.alpha, -2.0 * t.cosw, 1.0 - t.alpha };
    }

    inline Biquad allPass (double fs, double f0, double q)
    {
        const Terms t (fs, f0, q);
        // The numerator is the denominator in reverse order, so the magnitude is 1 at all
        // frequencies and only the phase of at tells designs apart.
        return { 1.0 - t.alpha, -2.0 * t.cosw, 1.0 + t.alpha, 1.0 + t.alpha, -2.0 * t.cosw, 1.0 - t.alpha };
    }

    inline Biquad peaking (double fs, double f0, double q, double dB)
    {
        const Terms t (fs, f0, q);
        // The square root of the linear gain, because the response at f0 is A / (1 / A) = A². For
        // 6 dB, A is about 1.413 and the gain 1.995.
        const auto A = std::pow (10.0, dB / 40.0);
        return { 1.0 + t.alpha * A, -2.0 * t.cosw, 1.0 - t.alpha * A, 1.0 + t.alpha / A, -2.0 * t.cosw, 1.0 - t.alpha / A };
    }

    inline Biquad lowShelf (double fs, double f0, double q, double dB)
    {
        const Terms t (fs, f0, q);
        const auto A = std::pow (10.0, dB / 40.0);
        const auto k = 2.0 * std::sqrt (A) * t.alpha;
        // At 0 Hz the sums reduce to a gain of A², at half the sample rate to 1; highShelf has
        // these two ends swapped.
        return { A * ((A + 1) - (A - 1) * t.cosw + k), 2 * A * ((A - 1) - (A + 1) * t.cosw), A * ((A + 1) - (A - 1) * t.cosw - k),
                 (A + 1) + (A - 1) * t.cosw + k, -2 * ((A - 1) + (A + 1) * t.cosw), (A + 1) + (A - 1) * t.cosw - k };
    }

    inline Biquad highShelf (double fs, double f0, double q, double dB)
    {
        const Terms t (fs, f0, q);
        const auto A = std::pow (10.0, dB / 40.0);
        const auto k = 2.0 * std::sqrt (A) * t.alpha;
        return { A * ((A + 1) + (A - 1) * t.cosw + k), -2 * A * ((A - 1) + (A + 1) * t.cosw), A * ((A + 1) + (A - 1) * t.cosw - k),
                 (A + 1) - (A - 1) * t.cosw + k, 2 * ((A - 1) - (A + 1) * t.cosw), (A + 1) - (A - 1) * t.cosw - k };
    }

    /** A fourth-order Linkwitz-Riley edge: the Butterworth section twice. */
    inline std::complex<double> lr4LowPass (double f, double fs, double f0)
    {
        // With this q one section has a magnitude of 0.7071 at f0, so the square gives 0.5, about
        // -6 dB. Squaring the complex value doubles the phase as well.
        const auto h = lowPass (fs, f0, M_SQRT1_2).at (f, fs);
        return h * h;
    }

    inline std::complex<double> lr4HighPass (double f, double fs, double f0)
    {
        const auto h = highPass (fs, f0, M_SQRT1_2).at (f, fs);
        return h * h;
    }
}
