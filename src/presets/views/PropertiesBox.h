#pragma once

#include "online/views/ImageBox.h"
#include "online/views/UserInfoBox.h"
#include "ui/style/ColorShiftingComponent.h"

/** The preset browser's description of one item: a preset's title, tag chips and comments,
    or an audio clip's title, thumbnail, pack and artist; a welcome text while it has no item.
    Message thread only. */
class PropertiesBox : public ColorShiftingComponent
{
public:
    explicit PropertiesBox (juce::ValueTree item);
    ~PropertiesBox() override;

    void setItem (juce::ValueTree item);
    UserInfoBox& getUserBox() noexcept { return userBox; }
    juce::ValueTree getItem() const noexcept { return item; }

    /** Non-zero: the preset layout; zero: the audio clip layout. */
    int mode = 2;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void paintTags (juce::Graphics&, const juce::String& tags);

    juce::ValueTree item;
    UserInfoBox userBox { -1 };
    ImageBox thumbnailBox, packImageBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertiesBox)
};
