#include "StyleSheet.h"

#include <LumenaraFonts.h>

// The interface is drawn in one embedded family, Poppins semi-bold, with its italic, so text
// measures and looks the same on every machine whatever fonts the system has.
StyleSheet::Typefaces::Typefaces()
    : regular (juce::Typeface::createSystemTypefaceFor (LumenaraFonts::PoppinsSemiBold_ttf,
                                                       (size_t) LumenaraFonts::PoppinsSemiBold_ttfSize)),
      italic (juce::Typeface::createSystemTypefaceFor (LumenaraFonts::PoppinsSemiBoldItalic_ttf,
                                                      (size_t) LumenaraFonts::PoppinsSemiBoldItalic_ttfSize))
{
}
