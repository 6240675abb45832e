#pragma once

#include "settings/gui/module_bound_page.h"

// The module pages of a camera whose controls are bound to the camera settings sheet's field
// rows. Each page's controls keep their template's ids and texts.

// The camera's own item: its start at log-in and its start delay.
class CModuleCameraStart : public CModuleBoundPage {
public:
    static constexpr int kTemplateId = 193;
    CModuleCameraStart() : CModuleBoundPage(kTemplateId, {}) {}

protected:
    void CreateControls(wxBoxSizer& page) override;
};

// "Scheduled Capturing": the periodical (WebCam) pictures.
class CModuleScheduledCapture : public CModuleBoundPage {
public:
    static constexpr int kTemplateId = 194;
    static constexpr int kBlockId = 1022;
    CModuleScheduledCapture() : CModuleBoundPage(kTemplateId, {kBlockId}) {}

protected:
    void CreateControls(wxBoxSizer& page) override;
    void EnableControls() override;
};

// "Save Image": the pictures of a motion, and of inactivity.
class CModuleSaveImage : public CModuleBoundPage {
public:
    static constexpr int kTemplateId = 188;
    static constexpr int kBlockId = 1015;
    CModuleSaveImage() : CModuleBoundPage(kTemplateId, {kBlockId}) {}

protected:
    void CreateControls(wxBoxSizer& page) override;
    void EnableControls() override;
};

// "AVI Settings": the recording a motion starts.
class CModuleAvi : public CModuleBoundPage {
public:
    static constexpr int kTemplateId = 189;
    CModuleAvi() : CModuleBoundPage(kTemplateId, {}) {}

protected:
    void CreateControls(wxBoxSizer& page) override;
    void EnableControls() override;
};

// "Message": the net-send message of an alarm.
class CModuleMessage : public CModuleBoundPage {
public:
    static constexpr int kTemplateId = 190;
    static constexpr int kBlockId = 1019;
    CModuleMessage() : CModuleBoundPage(kTemplateId, {kBlockId}) {}

protected:
    void CreateControls(wxBoxSizer& page) override;
    void EnableControls() override;
};

// "Run Program": the program an alarm runs.
class CModuleRunProgram : public CModuleBoundPage {
public:
    static constexpr int kTemplateId = 191;
    static constexpr int kBlockId = 1016;
    CModuleRunProgram() : CModuleBoundPage(kTemplateId, {kBlockId}) {}

protected:
    void CreateControls(wxBoxSizer& page) override;
    void EnableControls() override;
};

// "Others": the sound, the minimized window and the camera brought to the front on an alarm.
class CModuleOthers : public CModuleBoundPage {
public:
    static constexpr int kTemplateId = 192;
    static constexpr int kBlockId = 1018;
    CModuleOthers() : CModuleBoundPage(kTemplateId, {kBlockId}) {}

protected:
    void CreateControls(wxBoxSizer& page) override;
    void EnableControls() override;
};

// "Upload Scheduler": whether saved pictures start an upload, and how often.
class CModuleUploadStart : public CModuleBoundPage {
public:
    static constexpr int kTemplateId = 185;
    static constexpr int kBlockId = 1017;
    static constexpr int kScheduledBlockId = 1023;
    CModuleUploadStart() : CModuleBoundPage(kTemplateId, {kBlockId, kScheduledBlockId}) {}

protected:
    void CreateControls(wxBoxSizer& page) override;
    void EnableControls() override;
};

// "Upload Contents": the page made from the template and uploaded with the pictures.
class CModuleUploadContents : public CModuleBoundPage {
public:
    static constexpr int kTemplateId = 187;
    CModuleUploadContents() : CModuleBoundPage(kTemplateId, {}) {}

protected:
    void CreateControls(wxBoxSizer& page) override;
};

// "Upload Destination": the server or folder uploaded to.
class CModuleUploadDestination : public CModuleBoundPage {
public:
    static constexpr int kTemplateId = 186;
    CModuleUploadDestination() : CModuleBoundPage(kTemplateId, {}) {}

protected:
    void CreateControls(wxBoxSizer& page) override;
};
