#pragma once

#include <functional>
#include <string>

class CQuillmereDoc;
class wxWindow;

// The settings windows lie above the shell; the program installs how the shell's windows open
// them. Whatever is not installed does nothing.
struct SettingsWindows {
    // The program settings sheet, modal, with its caption.
    std::function<void(wxWindow* parent, const std::string& caption)> programSettings;
    // The camera settings sheet of a camera, modal, on a page (its index).
    std::function<void(CQuillmereDoc& doc, wxWindow* parent, int firstPage)> cameraSettings;
    // The module settings window over the main window, for every open camera with the pages
    // of doc shown first; not modal, it disables the main window while it is open.
    std::function<void(CQuillmereDoc& doc, wxWindow* mainWindow)> moduleSettings;
    // The update dialog, modal.
    std::function<void(wxWindow* parent)> checkForUpdate;
};

void InstallSettingsWindows(SettingsWindows windows);
const SettingsWindows& GetSettingsWindows();
