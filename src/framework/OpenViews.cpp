/*
 * Lets engines close views through three atomic function pointers, which start null and are filled
 * by the setters below. Each closing call loads its pointer once into a local, so the pointer
 * tested is the one called, and a null one makes the call do nothing.
 */
#include "OpenViews.h"

#include <atomic>

namespace
{
    std::atomic<OpenViews::InstanceCloser> windowCloser { nullptr };
    std::atomic<OpenViews::InstanceCloser> rowClearer { nullptr };
    std::atomic<OpenViews::Closer> settingsWindowCloser { nullptr };
}

void OpenViews::closeWindowsOf (juce::AudioPluginInstance* instance)
{
    if (auto* close = windowCloser.load())
        close (instance);
}

void OpenViews::clearRowsOf (juce::AudioPluginInstance* instance)
{
    if (auto* clear = rowClearer.load())
        clear (instance);
}

void OpenViews::closeSettingsWindows()
{
    if (auto* close = settingsWindowCloser.load())
        close();
}

void OpenViews::setWindowCloser (InstanceCloser c) noexcept          { windowCloser.store (c); }
void OpenViews::setRowClearer (InstanceCloser c) noexcept            { rowClearer.store (c); }
void OpenViews::setSettingsWindowCloser (Closer c) noexcept          { settingsWindowCloser.store (c); }
