#pragma once

#include "online/API_Adaptor.h"

#include "framework/MySharedData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The profile picture of one user of the service, or of one producer of the marketplace.

    It asks the service for the user's info, downloads the picture named there ("profile_image")
    and shows it; while it shows no one it draws the person icon. When it shows the signed-in
    user a click opens a file chooser: the chosen picture is cropped to its centred square,
    shrunk to 80 x 80, kept as "Profile Image.jpeg" in the user's Settings folder and uploaded.

    Message thread only; requests and downloads run on its own client's threads, and the upload
    waits for the service on the message thread. Owns its client and its chooser. */
class UserImageBox : public juce::Component,
                     private juce::ChangeListener,
                     private juce::ValueTree::Listener
{
public:
    /** The argument is not used: the view starts with the signed-in user. */
    explicit UserImageBox (int unused = -1);
    ~UserImageBox() override;

    /** Shows user `id` (-1: no one) and asks the service for that user's picture. */
    void setUserToDisplay (int id);

    /** Shows producer `id` and downloads that producer's picture. */
    void set_KZ_ProducerToDisplay (int id);

    /** Loads the kept picture when it exists; returns whether it did. */
    bool readProfileImage();
    void writeProfileImage();

    /** Takes a chosen picture as the signed-in user's new one: crop, shrink, keep, upload.
        Returns false, changing and sending nothing, for a cancelled chooser or a file that is
        no picture that can be shown (saying why in a passing message). */
    bool setImage (const juce::File& file);

    int getShownId() const noexcept              { return shownId; }
    bool showsProducer() const noexcept          { return producerFlag != 0; }
    const juce::Image& getPicture() const noexcept { return picture; }
    juce::File getCacheFile() const              { return cacheFile; }

    /** Side of the square picture that is kept and uploaded. */
    static constexpr int storedSize = 80;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::SharedResourcePointer<MySharedData> sharedData;
    API_Adaptor client;
    juce::Image picture { juce::Image::RGB, 200, 200, true };
    juce::File cacheFile;
    int shownId = -1;
    int producerFlag = 0;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::ValueTree userData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserImageBox)
};
