#pragma once

#include "platform/win_types.h"
#include "settings/gui/field_binder.h"
#include "settings/gui/property_sheet.h"

#include <functional>
#include <string>
#include <vector>

class CImageEntry;
class CQuillmereDoc;

// "Play Sound / Run Program": the local actions of an alarm, and a test run of the program with
// a fresh test picture.
class CPropAction1 : public CPropertyPage {
public:
    static constexpr int IDC_RATE_LIMIT_ON = 1006;
    static constexpr int IDC_FOREGROUND = 1008;
    static constexpr int IDC_TEST = 1014;
    static constexpr int IDC_PLAY_SOUND = 1053;
    static constexpr int IDC_RUN_PROGRAM = 1056;
    static constexpr int IDC_MINIMIZE = 1062;
    static constexpr int IDC_SOUND_FILE = 1063;
    static constexpr int IDC_BROWSE_SOUND = 1064;
    static constexpr int IDC_RATE_LIMIT = 1072;
    static constexpr int IDC_BROWSE_PROGRAM = 1073;
    static constexpr int IDC_PARAMETER = 1074;
    static constexpr int IDC_PROGRAM = 1075;
    static constexpr int IDC_MINIMIZE_LIMIT = 1076;

    explicit CPropAction1(CQuillmereDoc* doc);

    bool OnInitDialog() override;
    bool OnApply() override;
    void OnControlChanged();
    void OnBrowseSound();
    void OnBrowseProgram();
    // Starts the program once as an alarm would, with a fresh test picture for its keywords;
    // "Could not start program." when it cannot be started.
    void OnTestProgram();
    // The argument vector of the test run: the alarm's rule, keywords of the test picture.
    std::vector<std::string> TestArguments(const CImageEntry* testImage) const;

    // The sheet's test picture: made fresh at each call; null when none could be made.
    std::function<const CImageEntry*()> m_makeTestImage;

private:
    void Browse(int id, UINT filter);

    CQuillmereDoc* m_pDoc;
    bool m_initialising = false;
    CFieldBinder m_fields{[this] { OnControlChanged(); }};
};
