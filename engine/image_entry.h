#pragma once

#include "engine/store_object.h"
#include "platform/win_types.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

class CCameraContext;
class CImage;
class CImageFolder;
class CImageStore;
struct CPictureSettings;

enum ImageEventType : BYTE {
    EVT_NONE,
    EVT_AVI,
    EVT_TRIGGER,
    EVT_INACTIVITY,
    EVT_MOTION,
    EVT_TEMPORARY,
    EVT_TIMER,
    EVT_SNAPSHOT,
};
constexpr int kEventTypeCount = EVT_SNAPSHOT + 1;

enum ImageFileFormat : BYTE {
    FMT_BMP,
    FMT_JPG,
    FMT_PNG,
    FMT_AVI,
    FMT_MEMORY, // the picture is held in memory and owned by the record
    FMT_NEW,    // a new record still showing the capture window's frame
    FMT_NONE = 255,
};
// The formats a stored file can have.
constexpr int kFileFormatCount = FMT_AVI + 1;

constexpr std::uint16_t IEF_DELETE = 0x0001;
constexpr std::uint16_t IEF_SAVEPENDING = 0x0002;
constexpr std::uint16_t IEF_ACTIONSPENDING = 0x0004;
constexpr std::uint16_t IEF_MAILPENDING = 0x0008;
constexpr std::uint16_t IEF_UPLOADED = 0x0010;
constexpr std::uint16_t IEF_UPLOAD = 0x0020;
constexpr std::uint16_t IEF_COPYSTATIC = 0x0040;
constexpr std::uint16_t IEF_OVERLAYPENDING = 0x0080;
constexpr std::uint16_t IEF_PREEVENT = 0x1000;
constexpr std::uint16_t IEF_POSTEVENT = 0x2000;
constexpr std::uint16_t IEF_KNOWN = IEF_DELETE | IEF_SAVEPENDING | IEF_ACTIONSPENDING |
                                    IEF_MAILPENDING | IEF_UPLOADED | IEF_UPLOAD | IEF_COPYSTATIC |
                                    IEF_OVERLAYPENDING | IEF_PREEVENT | IEF_POSTEVENT;

// The two-letter file-name prefix of an event type ("xx" for EVT_NONE); empty out of range.
const char* GetEventPrefix(int eventType);

// One picture or alarm recording of a camera: a file in the camera's image folder, or a picture
// on its way to becoming one. Its file name is built from the event type, the capture time, the
// same-second sub-index and, for motion pictures, the motion level.
class CImageEntry : public CStoreObject {
public:
    CImageEntry();
    // Deletes the picture when the record owns it (FMT_MEMORY).
    ~CImageEntry() override;
    CImageEntry(const CImageEntry&) = delete;
    CImageEntry& operator=(const CImageEntry&) = delete;

    // A new picture of the camera: it borrows image (FMT_NEW), lies in the folder for new
    // pictures and takes the next same-second sub-index of its event type. FALSE when the camera
    // has no folder yet or every name of that second is taken.
    BOOL InitNew(CImageStore* store, CImage* image, std::time_t time, int eventType, int counter);

    // The file name in the given format, or in the record's own one for -1.
    std::string BuildFileName(int format = -1) const;
    // The folder's path relative to the image folder, ending in "/"; empty for the top folder.
    std::string GetFolderPath() const;
    std::string GetRelativePath() const;
    // The image folder plus the relative path; empty for a record in no folder.
    std::string GetFullPath() const;
    std::time_t GetTime() const { return m_time; }

    // Reads a name the program gave one of its files back into the record; FALSE for any other
    // name (an upper-case prefix or extension, "xx", an unknown prefix, a time out of range).
    BOOL ParseFileName(CImageFolder* folder, const std::string& name);

    // Writes the picture in format FMT_BMP, FMT_JPG or FMT_PNG, from memory or converted from
    // its file, with the capture time as the file's modification time; the record has no
    // picture in memory afterwards. A converted file replaces the old one only once written; a
    // failed write keeps the old file and the record's name for it.
    BOOL Save(int format);
    // The copy under the static latest-picture name that IEF_COPYSTATIC asks for, made from the
    // saved file when the picture was saved before the flag was set.
    void CopyStaticIfDue();
    // Stamps the title and the logo into the picture. A picture in memory is replaced by the
    // stamped one. A picture on disk whose save is pending keeps the stamped one for that save,
    // which replaces the file; any other is rewritten through a temporary file, so it is never
    // lost.
    void ApplyOverlay();
    // The variant of the "UseGDI" option: the title height is measured every time, and the
    // logo lies over or under the text as "LogoOverText" says. Only for a picture in memory.
    void StampCaptionGdi();

    CImage* GetImage() const { return m_pImage; }
    // Held while the picture in memory is read off the image worker's thread: Save,
    // ApplyOverlay, StampCaptionGdi and SetImage replace or free it under the same lock.
    std::unique_lock<std::recursive_mutex> LockImage() const {
        return std::unique_lock(m_imageLock);
    }
    // The record takes the picture as its own (FMT_MEMORY); an owned one before it is deleted.
    void SetImage(std::unique_ptr<CImage> image);
    // The record's picture in memory is a raw frame that the worker is to stamp: counted in
    // kept until the record gives up that picture (stamped, saved or freed).
    void CountAsKeptRaw(const std::shared_ptr<std::atomic<int>>& kept);

    static constexpr BYTE kNoSubIndex = 255;

    // Names this record for other threads, which may not follow it: unlike its address, which a
    // later record may take, no other record of this run of the program has it.
    const std::uint64_t m_id;
    CImageFolder* m_pFolder = nullptr;
    // The name the picture gets on the upload target; set by the page builder for an upload run.
    std::string m_uploadName;
    int m_counter = 0; // the motion level of motion pictures
    std::time_t m_time = 0;
    // Changed by the GUI thread, the image worker and the mail sender: every change is one
    // atomic read-modify-write (fetch_or, fetch_and).
    std::atomic<std::uint16_t> m_flags{0};
    // Written by the image worker as it saves the picture, read by the views for the name.
    std::atomic<BYTE> m_format{FMT_NONE};
    BYTE m_eventType = EVT_NONE;
    BYTE m_subIndex = 0;
    bool m_selected = false;
    // A new picture taken while the camera uploads, which no upload run has yet had the chance
    // to put on its page: the count limits keep it until one has.
    std::atomic<bool> m_awaitingPage{false};

private:
    // The camera the picture's folder belongs to; null for a picture in no folder.
    CCameraContext* GetCamera() const;
    // The image type of CImage for FMT_BMP, FMT_JPG and FMT_PNG; kImageTypeNone otherwise.
    static int ImageTypeOfFormat(int format);
    // Writes the picture to path in the record's format, with the capture time as file time.
    BOOL WritePicture(CImage& picture, const std::string& path, int format, int jpegQuality) const;
    void CopyToStaticName(const std::string& path, const CPictureSettings& settings);
    void ReleaseImage();
    // The title of the settings expanded for this record (empty without one).
    std::string ExpandTitle(CCameraContext& camera, const CPictureSettings& settings) const;
    // The picture for stamping: the one in memory, or loaded from the file into loaded.
    const CImage* PictureToStamp(std::unique_ptr<CImage>& loaded) const;
    // Puts the stamped picture in place: in memory, or over the file it came from.
    void StorePicture(std::unique_ptr<CImage> stamped, bool fromFile,
                      const CPictureSettings& settings);

    // Recursive: stamping a picture in memory stores the result through SetImage.
    mutable std::recursive_mutex m_imageLock;
    CImage* m_pImage = nullptr; // owned only while m_format is FMT_MEMORY
    // Stamped from the file, waiting for the pending save: writing it back to the file first
    // would cost a second write and sync of the full-size picture.
    std::unique_ptr<CImage> m_stampedForSave;
    // Holds the count of CountAsKeptRaw while the raw picture is in memory.
    std::shared_ptr<void> m_keptRaw;
};

// A copy of a frame stamped as the camera's next picture would be, for a settings page's
// preview: no record, no folder and no file are made for it. Null when it cannot be made.
std::unique_ptr<CImage> StampPreview(const CImage& picture, CCameraContext& camera);
