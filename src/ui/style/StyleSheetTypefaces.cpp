#include "StyleSheet.h"

// The interface is drawn in one semi-bold family with its italic. The product carries no font
// files of its own, so both cuts come from the platform's default sans-serif family: the cut
// nearest to semi-bold for upright text, and that weight's italic (or any italic) for italic
// text. A family with no italic shares the upright cut.
namespace
{
    juce::String firstAvailable (const juce::StringArray& available, std::initializer_list<const char*> wanted)
    {
        for (auto* style : wanted)
            if (available.contains (style, true))
                return available[available.indexOf (style, true)];

        return {};
    }

    juce::Typeface::Ptr createCut (const juce::String& family, const juce::String& style)
    {
        if (style.isEmpty())
            return nullptr;

        auto face = juce::Typeface::createSystemTypefaceFor (juce::Font (family, style, 15.0f));
        return face != nullptr && face->getName().isNotEmpty() ? face : nullptr;
    }
}

StyleSheet::Typefaces::Typefaces()
{
    // Resolve the placeholder name without going through any look-and-feel, which would ask
    // a style sheet for its typefaces while they are being made.
    const juce::Font placeholder (juce::Font::getDefaultSansSerifFontName(), 15.0f, juce::Font::plain);
    const auto fallback = juce::Font::getDefaultTypefaceForFont (placeholder);
    const auto family = fallback != nullptr ? fallback->getName() : juce::String();
    const auto styles = juce::Font::findAllTypefaceStyles (family);

    regular = createCut (family, firstAvailable (styles, { "SemiBold", "Semibold", "Semi Bold", "DemiBold",
                                                           "Demi Bold", "Medium", "Bold", "Regular", "Book" }));
    if (regular == nullptr && fallback != nullptr && fallback->getName().isNotEmpty())
        regular = fallback;

    italic = createCut (family, firstAvailable (styles, { "SemiBold Italic", "Semibold Italic", "Semi Bold Italic",
                                                          "DemiBold Italic", "Medium Italic", "Bold Italic",
                                                          "Bold Oblique", "Italic", "Oblique" }));
    if (italic == nullptr)
        italic = regular;
}
