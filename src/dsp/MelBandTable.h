#pragma once

#include <vector>

/** The mel bands a spectrum analyser reduces its bins to, kept as a table.

    Band b covers the proportions b / B to (b + 1) / B of the shared 20 Hz – 20 kHz mel range;
    it sums the bins within one band width of its lower edge, weighted by a triangle that peaks
    at that edge. The edges, the bins each band reaches and their weights depend only on the
    band count, the rate and the transform size, so they are worked out once for those and
    reused for every spectrum.

    Owner: a reader of FFTProcessor keeps one per transform; prepare() allocates when the layout
    changes, apply() neither allocates nor blocks. */
class MelBandTable
{
public:
    /** The bins one band reaches: first … last (last < first when none does). */
    struct Span
    {
        float lowerEdge = 0.0f, width = 0.0f;
        int first = 0, last = -1;

        bool reachesNoBin() const noexcept { return last < first; }

        /** The triangle's weight for a bin at frequency hz; zero or below outside it. */
        float weightAt (float hz) const noexcept;
    };

    /** The span of the band from lowerEdge to upperEdge (in Hz) over bins 0 … half of a
        transform whose bin half sits at nyquist. */
    static Span spanOf (float lowerEdge, float upperEdge, float nyquist, int half) noexcept;

    /** Lays the table out for numBands bands over bins 0 … half at sampleRate, unless it
        already is. Allocates when it changes. */
    void prepare (int numBands, float sampleRate, int half);

    /** bands[b] = the weighted sum of the band's magnitudes (log10 (1 + sum) with logScale),
        or -1 for a band that reaches no bin. magnitudes holds bins 0 … half. */
    void apply (const float* magnitudes, float* bands, bool logScale) const noexcept;

    int getNumBands() const noexcept { return numBands; }

private:
    struct Band
    {
        int firstBin = 0, numBins = 0, firstWeight = 0;
        bool reachesNoBin = true;
    };

    int numBands = 0, half = 0;
    float sampleRate = 0.0f;
    std::vector<Band> bands;
    std::vector<float> weights;
};
