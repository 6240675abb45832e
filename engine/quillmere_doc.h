#pragma once

#include "engine/action_handler.h"
#include "engine/camera_records.h"
#include "engine/capture_camera.h"
#include "engine/command_ids.h"
#include "engine/image_store.h"
#include "engine/ini_file.h"
#include "engine/schedule_entry.h"
#include "platform/dispatch.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One camera: its settings records (CCameraRecords, which guards them with its lock), its alarm
// engine and what its texts' keywords name. Used on the GUI thread; worker threads read the
// records through Records().
class CCaptureControl;
class CImage;

class CQuillmereDoc : public CImageStore, public CCaptureCamera {
public:
    CQuillmereDoc();
    // Closing the camera keeps its pending pictures (CImageStore::CloseImageStore).
    ~CQuillmereDoc() override;
    CQuillmereDoc(const CQuillmereDoc&) = delete;
    CQuillmereDoc& operator=(const CQuillmereDoc&) = delete;

    // A new camera: defaults and template, its own free image folder, modified; the camera
    // window is asked to open the settings sheet.
    BOOL OnNewDocument();
    // FALSE when the camera file cannot be read; values that cannot be used keep their
    // defaults and are reported, and so is a mask or logo that cannot be read.
    BOOL OnOpenDocument(const std::string& path);
    // Writes the camera file (private, replaced atomically) and the start-up lists. A failed
    // write is reported and leaves the camera modified.
    BOOL OnSaveDocument(const std::string& path);
    // Writes the camera as it stands into another file, a copy that keeps unsaved changes: the
    // same files a save writes (the mask beside it under the copy's own mask name), while the
    // camera's own file, its mask and the start-up lists stay as they are. Nothing is reported;
    // errno tells why a copy was not written.
    BOOL SaveCopy(const std::string& path);
    BOOL IsModified() const { return m_modified; }
    void SetModifiedFlag(BOOL modified = TRUE) {
        m_modified = modified;
        m_changes += modified ? 1 : 0;
    }
    // How often the camera was marked changed since it was made: equal counts at two moments
    // mean nobody changed it in between.
    unsigned GetChangeCount() const { return m_changes; }
    // The camera file; empty while the camera has none.
    const std::string& GetPathName() const { return m_pathName; }
    void SetPathName(const std::string& path) { m_pathName = path; }

    // Every record gets its built-in defaults, then the template "Default.qm" of the program
    // folder is read over them; the camera file lines then hold the template's lines.
    void SetDefaults();
    // The program folder's "Images", or the first of "Images1", "Images2", ... that neither
    // exists nor is the image folder of another open camera; with a trailing "/". The folder
    // is not created.
    static std::string GetDefaultImageDir(const CQuillmereDoc* asking = nullptr);
    // An image folder as read: empty gives the default one, others get their trailing "/".
    static std::string CheckImageDir(const std::string& folder,
                                     const CQuillmereDoc* asking = nullptr);
    // The template "Default.qm" in the program folder; tests name a file of their own.
    static std::string GetTemplateFile();
    static void SetTemplateFile(const std::string& path);
    // The mask beside a camera file: "/cams/Door.qlm" gives "/cams/DoorMask.bmp".
    static std::string GetMaskFileName(const std::string& cameraFile);

    // The camera's settings records.
    CCameraRecords& Records() override { return m_records; }
    const CCameraRecords& Records() const override { return m_records; }

    // The window title of the camera (its file name, or the name given to a new camera).
    std::string GetTitle() const override;
    void SetTitle(const std::string& title);
    int GetCameraNumber() const override { return GetDocumentNumber(this); }
    bool IsMonitoring() const override { return m_actionHandler.IsRunning() != FALSE; }
    // Height in pixels of the stamped title, measured when the first title is drawn; 0 before.
    int GetTitleHeight() const override;
    void SetTitleHeight(int height) override;
    // "Directory" of the capture settings, ending in "/".
    std::string GetImageDir() const override;
    CPictureSettings GetPictureSettings() const override;
    void WakeImageWorker() override { CImageStore::WakeImageWorker(); }
    // The document's address.
    WPARAM GetMessageKey() const override { return reinterpret_cast<WPARAM>(this); }
    // "Quality" of the event settings, for JPEG files.
    int GetJpegQuality() const;
    // The logo stamped into pictures; null when there is none or "Add Logo" is off. The web
    // server stamps its live picture on its own threads while a settings window may replace the
    // logo, so a stamp holds on to the logo it started with.
    std::shared_ptr<const CImage> GetLogo() const;
    void SetLogo(std::unique_ptr<CImage> logo);
    // Rebuilds the logo from the event settings: none unless "Add Logo" is on and the file is a
    // picture, then given its transparent colour when "Transparent Logo" is on. The old logo is
    // replaced only once the new one is complete, so pictures stamped meanwhile keep a logo. A
    // relative file name lies in the program's folder. Returns the path of a logo file that did
    // not load (the camera is then without logo), else an empty text; the caller decides whether
    // to say so.
    std::string LoadLogo();
    const CImage* GetMask() const override { return m_pMask.get(); }
    void SetMask(std::unique_ptr<CImage> mask);

    CCaptureControl* GetCaptureControl() const override {
        return m_actionHandler.GetCaptureControl();
    }
    void SetCaptureControl(CCaptureControl* control) override {
        m_actionHandler.SetCaptureControl(control);
    }
    CActionHandler& ActionHandler() override { return m_actionHandler; }
    CImageStore& ImageStore() override { return *this; }
    const CIniFile& GetCameraFileLines() const override { return m_iniFile; }
    // The camera window, which receives the settings command of a new camera.
    HWND GetCameraWindow() const { return m_cameraWindow; }
    void SetCameraWindow(HWND window) { m_cameraWindow = window; }

    // The camera's image list view, which answers UM_GETIMAGECOUNT; null while there is none.
    HWND GetListView() const override;
    void SetListView(HWND view);

    // 1-based position of a camera among the open ones, in the order they were opened; one past
    // the last for a camera that is not (or no longer) open.
    static int GetDocumentNumber(const CQuillmereDoc* doc);
    // The open cameras in the order they were opened.
    static std::vector<CQuillmereDoc*> GetOpenDocuments();

    // Whether the dial-up library was bound at start-up; without it no camera dials.
    static BOOL IsDialUpAvailable();
    static void SetDialUpAvailable(BOOL available);

    CActionHandler m_actionHandler;
    // Open this camera when the program is started with "/a".
    BOOL m_autoStart = FALSE;
    // The "Time Activity" entries, in the order of their numbers in the camera file.
    std::vector<std::unique_ptr<CScheduleEntry>> m_schedule;
    // Run by the main window's check timer: starts or stops monitoring when the schedule or the
    // game-port switch changes. TRUE while the schedule is active.
    BOOL CheckScheduleAndSwitch();
    // The schedule's and the switch's states at the last check.
    BOOL m_scheduleActive = FALSE;
    BOOL m_switchClosed = FALSE;
    // Set by the main window when the program closes while this camera has no file: its next
    // save records it for reopening.
    BOOL m_untitledAtClose = FALSE;
    // Set by the module settings window for a camera whose pages were changed.
    BOOL m_settingsChanged = FALSE;
    // The lines of the camera file last read, or of the template for a new camera. Saving
    // writes into them, so lines the program does not know survive.
    CIniFile m_iniFile;
    // Program-wide picture options, read from the program key when the camera is made.
    DWORD m_useGdi = 0;
    DWORD m_logoOverText = 0;
    DWORD m_useDotZeroName = 0;

protected:
    CCameraContext* GetStoreCamera() override { return this; }
    std::string GetNewPictureFolder() override;
    std::string GetStoreTitle() const override { return GetTitle(); }
    BOOL UsesDotZeroNames() const override { return m_useDotZeroName ? TRUE : FALSE; }
    void OverrideImageDir(const std::string& imageDir) override;
    int GetSaveFormat() const override;
    void ReleaseRecords() override;
    void RequeueForMail(CImageEntry& record) override;
    void RepaintVideoPane() const;

private:
    // Loads the file's lines; false (reported when it is no camera file) when unreadable.
    bool LoadCameraFileLines(const std::string& path);
    void ReadTemplate();
    void LoadMask(const std::string& cameraFile);
    // What a save and a copy both write: the camera file and the files beside it.
    struct CameraFilesWrite {
        bool tooLarge = false; // the file would not open again; nothing was written
        std::string unwritten; // the file that could not be written; empty when all were
        int reason = 0;        // errno of that
        bool Written() const { return !tooLarge && unwritten.empty(); }
    };
    CameraFilesWrite WriteCameraFiles(const std::string& path);
    // "AutoStart%d" of the program key and the Startup entry that starts the list's cameras.
    void UpdateStartList(const std::string& path) const;
    void RecordForReopening(const std::string& path) const;

    CCameraRecords m_records;
    BOOL m_modified = FALSE;
    unsigned m_changes = 0;
    std::string m_pathName;
    std::unique_ptr<CImage> m_pMask;
    HWND m_cameraWindow = nullptr;
    mutable std::mutex m_logoLock;
    std::shared_ptr<const CImage> m_pLogo; // under m_logoLock
    mutable std::mutex m_stateLock;
    std::string m_title;            // under m_stateLock
    int m_titleHeight = 0;          // under m_stateLock
    HWND m_listView = nullptr;      // under m_stateLock
    std::string m_imageDirOverride; // under m_stateLock
};
