#pragma once

#include "online/API_Adaptor.h"

#include "ui/style/ColorShiftingComponent.h"

/** The maker's products as the service reports them, one row each: the product's page link,
    the version installed here, the version available, and an action button ("Download",
    "Install", "Get Update" or "Up To Date") that opens the product's page in a web browser and
    hides the panel. When no browser takes the page, the panel stays and says so under the rows,
    with the page's address (also put on the clipboard).

    Installed products are the records of the shared user data (a child per product, typed by
    the product's identifier form, with "version"). Installers live in the per-user "Updates"
    folder: opening the panel deletes installers (".pkg", ".exe") older than three days there,
    and an up-to-date product's installer is deleted when its row is painted. Only plain files
    directly inside that folder are ever deleted, and only names taken from the service's
    download addresses that are safe file names are looked at.

    Message thread only; the versions request runs on the panel's own client and is repeated
    while no list has come. Owns its client, links and buttons. */
class UpdatePanel : public ColorShiftingComponent,
                    private juce::Button::Listener,
                    public juce::DeletedAtShutdown,
                    private juce::ChangeListener,
                    private juce::Timer
{
public:
    explicit UpdatePanel (juce::ValueTree installed);
    ~UpdatePanel() override;

    /** The installer file of a download address in the Updates folder; File() for an address
        without a usable name. */
    static juce::File getUpdateFileForURL (const juce::URL& address);

    bool isInstalled (const juce::String& product) const;
    float getInstalledVersion (const juce::String& product) const;

    /** Deletes the installers in the Updates folder created more than three days ago. */
    static void clearOldInstallers();

    static juce::File getUpdatesFolder();
    static juce::String identifierOf (const juce::String& product);

    juce::ValueTree getVersions() const noexcept                   { return versions; }
    int getNumRows() const noexcept                                { return actionButtons.size(); }
    juce::TextButton* getActionButton (int row) const noexcept     { return actionButtons[row]; }
    juce::HyperlinkButton* getProductLink (int row) const noexcept { return productLinks[row]; }

    /** What the panel says under its rows: the page being opened, or that no browser took it. */
    const juce::String& getNotice() const noexcept                 { return notice; }

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void updateRow (int row, float y, float columnWidth);

    juce::ValueTree installed;
    juce::ValueTree versions;
    juce::OwnedArray<juce::HyperlinkButton> productLinks;
    juce::OwnedArray<juce::TextButton> actionButtons;
    API_Adaptor client;
    juce::String notice;

    static constexpr int noticeHeight = 60;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdatePanel)
};
