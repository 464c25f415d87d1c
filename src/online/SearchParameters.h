#pragma once

#include <juce_core/juce_core.h>

/** One search of the store, copied by value wherever it goes. Each service client keeps the
    last one it sent so that the next page can be asked for (API_Adaptor::searchParameters). */
struct SearchParameters
{
    enum SearchType
    {
        audioClipSearch = 0,
        audioPackSearch = 1,
        presetSearch = 2,
        presetPackSearch = 3
    };

    juce::String searchText;        ///< sent as "search"
    juce::String secondText;
    juce::String productName;       ///< sent as "product_name" by the preset searches
    juce::String artistName;        ///< sent as "artist" when artistId is -1
    int artistId = -1;
    juce::String genre;
    juce::String packName;          ///< sent as "pack_name" by the audio search when packId is -1
    int packId = -1;
    float lowLimit = 0.0f;
    float highLimit = 100.0f;
    float bpmLow = 0.0f;
    float bpmHigh = 0.0f;
    juce::String type;
    bool searchOnline = true;       ///< the library's online audio search runs only when set
    bool searchLibrary = true;      ///< the library's local audio search runs only when set
    bool ownedOnly = false;
    int page = 1;                   ///< the page to fetch, from 1
    int pageCount = 1;              ///< the number of pages the service last reported
    int kind = audioClipSearch;     ///< a SearchType; other values send nothing
};
