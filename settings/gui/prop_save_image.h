#pragma once

#include "settings/gui/field_binder.h"
#include "settings/gui/folder_check.h"
#include "settings/gui/property_sheet.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class CQuillmereDoc;
class wxCheckBox;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

// "Save Image": which pictures are kept, how many, under which name and in which folder and
// format, and when old pictures go or monitoring stops for lack of space.
class CPropSaveImage : public CPropertyPage {
public:
    CPropSaveImage();

    bool OnInitDialog() override;
    bool OnApply() override;
    void OnControlChanged();
    void OnBrowse();
    void OnAdvanced();

    // The format the page's radios choose: 0 BMP, 1 JPG, 2 PNG.
    int GetChosenImageType() const;

    // How the page stores a typed destination folder: blank gives the default image folder,
    // any other gets one trailing "/".
    static std::string NormalizeDirectory(const std::string& text, const CQuillmereDoc* camera);
    // How it stores a sub-folder template: no leading "/", one trailing; empty stays empty.
    static std::string NormalizeSubDirectory(const std::string& text);

    // The free space shown below the folder, and whether pictures can be written there: asked
    // off the GUI thread (CFolderCheck).
    bool IsFreeSpacePending() const { return m_freeSpace.IsPending(); }

    // How long OK and Apply wait for a folder's answer not known yet; a folder that does not
    // answer in time (a network mount that stopped) is taken, and the camera reports it later.
    static constexpr std::chrono::milliseconds kFolderAnswerWait{1000};

private:
    struct FolderState {
        std::optional<std::uint64_t> freeMB;
        // Why pictures cannot be written there (FolderWriteProblem); empty when they can.
        std::string writeProblem;
    };

    void ShowFreeSpace(const std::optional<FolderState>& state);
    // False, with the user told and the folder edit given the focus, for a folder in use that
    // cannot be written.
    bool TakeFolder(const std::string& folder);
    wxCheckBox* Check(const char* name) const;
    wxTextCtrl* Edit(const char* name) const;
    wxRadioButton* Radio(const char* name) const;

    CFolderCheck<FolderState> m_freeSpace;
    CFieldBinder m_fields{[this] { OnControlChanged(); }};
};
