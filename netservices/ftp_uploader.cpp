#include "netservices/ftp_uploader.h"

#include "engine/action_handler.h"
#include "engine/camera_context.h"
#include "engine/camera_records.h"
#include "engine/error_log.h"
#include "engine/image_entry.h"
#include "engine/status_text.h"
#include "netservices/folder_target.h"
#include "netservices/ftp_connection.h"
#include "netservices/html_page_builder.h"
#include "netservices/image_list_copy.h"
#include "netservices/upload_list_file.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <unistd.h>

namespace {

constexpr int kMaxPasses = 3;
// Added to a published name while its new file is on the way.
constexpr char kTempSuffix[] = ".tmp";
constexpr char kListFileError[] = "WriteLogFile error";
constexpr char kUploadError[] = "Upload failed";

std::time_t FirstUploadTime() {
    std::tm time{};
    time.tm_year = 71;
    time.tm_mday = 1;
    time.tm_isdst = -1;
    return std::mktime(&time);
}

// A name as the log may show it: control bytes would break its lines.
std::string Printable(const std::string& name) {
    std::string text = name;
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return text;
}

} // namespace

struct CFtpUploader::Settings {
    std::string server;
    std::string directory;
    std::string user;
    std::string password;
    BOOL deleteOldFiles = TRUE;
    std::string templateFile;
    std::string pageName;
    BOOL staticNames = TRUE;
    int checkPeriod = 0;
    std::string imageDir;
};

// One picture of a pass: a marked picture of the page, or one the list file names that the page
// no longer marks (no record).
struct CFtpUploader::WorkEntry {
    std::string name;     // the picture's file name
    std::string previous; // its name on the target by the list file; empty when not there
    CImageEntry* record = nullptr;
    std::string onTarget;  // its name on the target after this pass; empty when not there
    std::string local;     // the picture's file
    std::string publishAs; // the name this pass publishes it under; empty when none
    bool put = false;      // its file goes to the target (else it is renamed there)
};

struct CFtpUploader::PassOutcome {
    BOOL anyMarked = FALSE; // the page marked a picture for upload
    bool published = false; // its page and every picture it names are in place
};

CFtpUploader::CFtpUploader(CCameraContext* camera)
    : m_pCamera(camera), m_lastUpload(FirstUploadTime()) {
    DWORD passive = 0;
    if (CRegistry(qm::GetProfileKey(), HKEY_CURRENT_USER).ReadDword("PassiveFTP", passive)) {
        m_passive = passive ? TRUE : FALSE;
    }
}

CFtpUploader::~CFtpUploader() {
    RequestStop();
    m_thread.Join();
}

BOOL CFtpUploader::StartUpload() {
    bool idle = false;
    if (!m_running.compare_exchange_strong(idle, true)) {
        return FALSE;
    }
    {
        std::lock_guard lock(m_lock);
        m_logText.clear();
        m_lastFailure.clear();
    }
    m_thread.Start([this] { UploadThread(); });
    return TRUE;
}

void CFtpUploader::RequestStop() {
    m_stopRequested.store(true);
    m_stopEvent.Set();
}

void CFtpUploader::WaitForEnd() {
    m_thread.Join();
}

std::string CFtpUploader::GetLogText() const {
    std::lock_guard lock(m_lock);
    return m_logText;
}

std::string CFtpUploader::GetLastMessage() const {
    std::lock_guard lock(m_lock);
    return m_lastMessage;
}

std::string CFtpUploader::GetLastFailure() const {
    std::lock_guard lock(m_lock);
    return m_running.load() ? std::string() : m_lastFailure;
}

std::vector<std::uint64_t> CFtpUploader::GetPicturesInTransfer() const {
    std::lock_guard lock(m_lock);
    return m_picturesInTransfer;
}

void CFtpUploader::SetConnectionRelease(std::function<void(DWORD)> release) {
    m_releaseConnection = std::move(release);
}

void CFtpUploader::UploadThread() {
    try {
        Run();
    } catch (...) {
        WriteCaughtError(kUploadError);
    }
    if (m_releaseConnection) {
        m_releaseConnection(CActionHandler::kUploadUser);
    }
    {
        std::lock_guard lock(m_lock);
        m_picturesInTransfer.clear();
    }
    m_running.store(false);
    // The end shows: the time of the upload, or why it failed.
    PostStatus();
    // Deletions held back for the upload may go now.
    m_pCamera->WakeImageWorker();
}

CFtpUploader::Settings CFtpUploader::ReadSettings() const {
    Settings settings;
    m_pCamera->Records().Read([&](const CCameraRecordSet& records) {
        const CUploadSettings& upload = records.m_uploadSettings;
        settings.server = upload.m_server;
        settings.directory = upload.m_serverFolder;
        settings.user = upload.m_userName;
        settings.password = upload.m_password;
        settings.deleteOldFiles = upload.m_deleteOldFiles;
        settings.templateFile = records.m_htmlSettings.m_templateFile;
        settings.pageName = records.m_htmlSettings.m_pageName;
        settings.staticNames = records.m_htmlSettings.m_staticNames;
        settings.checkPeriod = std::max(0, records.m_captureSettings.m_motionCheckPeriod);
        settings.imageDir = records.m_captureSettings.m_imageDir;
    });
    return settings;
}

void CFtpUploader::Run() {
    const Settings settings = ReadSettings();
    std::shared_ptr<CImageListCopy> published;
    std::shared_ptr<CImageListCopy> offered;
    if (std::unique_ptr<CUploadTarget> target = MakeTarget(settings);
        target && Connect(*target, settings) == 0) {
        RunPasses(*target, settings, published, offered);
    }
    if (m_stopRequested.load()) {
        return;
    }
    // The new pictures had their chance once a run is over, whichever way it ended: those its
    // last page was made from, or, when it made none, those there are now. A target that takes
    // no page keeps none of them over the count limits for long.
    CImageListCopy::SettleRun(m_pCamera->GetListView(), published.get(), offered.get());
}

void CFtpUploader::RunPasses(CUploadTarget& target, const Settings& settings,
                             std::shared_ptr<CImageListCopy>& published,
                             std::shared_ptr<CImageListCopy>& offered) {
    const std::string page = settings.imageDir + settings.pageName + kTempSuffix;
    for (int pass = 0; pass < kMaxPasses && !m_stopRequested.load(); ++pass) {
        auto pause = std::chrono::milliseconds(settings.checkPeriod) + m_passPause;
        if (m_stopEvent.Wait(pause)) {
            break;
        }
        // A page that could not be built, or built without the camera's pictures, would
        // unpublish every picture: such a pass changes nothing on the target.
        CHtmlPageBuilder builder(m_pCamera);
        if (UINT error = builder.BuildPage(settings.templateFile, page, TRUE)) {
            ReportFailure(qm::FormatString(IDS_UPLOAD_BUILD_FAILED, qm::LoadString(error).c_str()));
            break;
        }
        if (builder.IsImageListMissing()) {
            ReportFailure(qm::LoadString(IDS_UPLOAD_NO_PICTURE_LIST));
            break;
        }
        std::shared_ptr<CImageListCopy> images = builder.GetImageList();
        if (images) {
            offered = images;
        } else {
            images = std::make_shared<CImageListCopy>();
        }
        {
            // The image worker keeps these pictures while the run may send them.
            std::lock_guard lock(m_lock);
            m_picturesInTransfer = images->GetMarkedOriginals();
        }
        const PassOutcome outcome = UploadFiles(target, *images, settings);
        if (!outcome.published) {
            break;
        }
        if (!m_stopRequested.load()) {
            published = images;
        }
        if (!outcome.anyMarked) {
            break;
        }
    }
    std::remove(page.c_str());
    Disconnect(target);
}

std::unique_ptr<CUploadTarget> CFtpUploader::MakeTarget(const Settings& settings) {
    std::string server = settings.server;
    if (server.rfind("\\\\", 0) == 0) {
        ReportFailure(qm::LoadString(IDS_CANNOT_OPEN_URL) + " " +
                      qm::LoadString(IDS_UPLOAD_NETWORK_SHARE));
        return nullptr;
    }
    if (!server.empty() && server[0] == '/') {
        return std::make_unique<CFolderTarget>(server, settings.directory);
    }
    if (!IsFtpServerName(server)) {
        server = "ftp://" + server;
    }
    FtpServerAddress address;
    if (!ParseFtpServerName(server, address)) {
        ReportFailure(qm::LoadString(IDS_INVALID_URL));
        return nullptr;
    }
    return std::make_unique<CFtpConnection>(address, settings.user, settings.password,
                                            settings.directory, m_passive, m_stopRequested);
}

UINT CFtpUploader::Connect(CUploadTarget& target, const Settings& settings) {
    auto* ftp = dynamic_cast<CFtpConnection*>(&target);
    if (!ftp) {
        UINT error = target.Connect();
        if (error) {
            ReportFailure(qm::LoadString(error) + " " + target.GetErrorText());
        }
        return error;
    }
    BeginStep(qm::FormatString(IDS_LOG_OPEN_CONNECTION, Printable(ftp->GetHost()).c_str()));
    UINT error = ftp->Connect();
    if (!EndStep(error == 0, ftp->GetErrorText())) {
        SetLastMessage(ftp->GetErrorText().empty()
                           ? qm::LoadString(error)
                           : qm::LoadString(error) + " " + ftp->GetErrorText());
        NoteFailure(ftp->GetErrorText().empty() ? qm::LoadString(error) : ftp->GetErrorText());
        return error;
    }
    if (!settings.directory.empty()) {
        BeginStep(
            qm::FormatString(IDS_LOG_CHANGE_DIRECTORY, Printable(settings.directory).c_str()));
        error = ftp->ChangeDirectory();
        if (!EndStep(error == 0, ftp->GetErrorText())) {
            SetLastMessage(qm::LoadString(IDS_NO_DESTINATION_DIRECTORY));
            NoteFailure(ftp->GetErrorText().empty() ? qm::LoadString(IDS_NO_DESTINATION_DIRECTORY)
                                                    : qm::LoadString(IDS_NO_DESTINATION_DIRECTORY) +
                                                          " " + ftp->GetErrorText());
            ftp->Disconnect();
            return error;
        }
    }
    return 0;
}

void CFtpUploader::Disconnect(CUploadTarget& target) {
    if (target.IsConnected()) {
        std::string text = qm::LoadString(IDS_LOG_CLOSE_CONNECTION);
        std::lock_guard lock(m_lock);
        if (m_logging.load()) {
            m_logText += text + "\r\n";
        }
    }
    target.Disconnect();
}

std::vector<CFtpUploader::WorkEntry> CFtpUploader::MakeWorkList(CUploadTarget& target,
                                                                const CImageListCopy& images,
                                                                const Settings& settings) {
    std::vector<WorkEntry> entries;
    for (const auto& record : images.GetRecords()) {
        if (record->m_flags.load() & IEF_UPLOAD) {
            WorkEntry& entry = entries.emplace_back();
            entry.name = record->BuildFileName();
            entry.record = record.get();
        }
    }
    const size_t marked = entries.size();
    // The list says what the target held; a folder emptied or a server reset since then does
    // not, and a page naming what is gone would be published. A target that cannot answer
    // is taken at the list's word.
    bool asking = true;
    for (const UploadListLine& line : ReadUploadList(settings.imageDir + kUploadListFileName,
                                                     settings.server + settings.directory)) {
        auto picture =
            std::find_if(entries.begin(), entries.begin() + marked,
                         [&](const WorkEntry& entry) { return entry.name == line.name; });
        if (picture != entries.begin() + marked) {
            std::optional<bool> held = asking ? target.Holds(line.uploadName) : std::nullopt;
            asking = held.has_value();
            if (held == false) {
                continue;
            }
            if (picture->previous.empty()) {
                picture->previous = line.uploadName;
                picture->onTarget = line.uploadName;
                if (picture->record->m_uploadName == line.uploadName) {
                    picture->record->m_flags.fetch_or(IEF_UPLOADED);
                    picture->record->m_flags.fetch_and(static_cast<std::uint16_t>(~IEF_UPLOAD));
                }
            }
            continue;
        }
        WorkEntry& gone = entries.emplace_back();
        gone.name = line.name;
        gone.previous = line.uploadName;
        gone.onTarget = line.uploadName;
    }
    return entries;
}

CFtpUploader::PassOutcome CFtpUploader::UploadFiles(CUploadTarget& target,
                                                    const CImageListCopy& images,
                                                    const Settings& settings) {
    std::vector<WorkEntry> entries = MakeWorkList(target, images, settings);
    auto marked = [](const WorkEntry& entry) {
        return entry.record && (entry.record->m_flags.load() & IEF_UPLOAD);
    };
    const std::string pageName = settings.pageName;
    const std::string pageTemp = pageName + kTempSuffix;

    // Every remote name this pass writes goes to one picture only: the page's names and the
    // names of pictures already in place are taken from the start.
    std::map<std::string, const WorkEntry*> claimed{{pageName, nullptr}, {pageTemp, nullptr}};
    for (const WorkEntry& entry : entries) {
        if (entry.record && !marked(entry)) {
            claimed.emplace(entry.onTarget, &entry);
        }
    }
    auto claim = [&](const std::string& name, const WorkEntry& entry) {
        auto [owner, added] = claimed.emplace(name, &entry);
        if (added || owner->second == &entry) {
            return true;
        }
        BeginStep(Printable(name));
        EndStep(false, qm::LoadString(IDS_UPLOAD_NAME_TAKEN));
        return false;
    };

    const int total = static_cast<int>(std::count_if(entries.begin(), entries.end(), marked)) * 2;
    int handled = 0;
    auto progress = [&] {
        ++handled;
        m_progress.store(std::min(99, handled * 100 / std::max(1, total)));
        PostStatus();
    };

    m_progress.store(0);
    PassOutcome outcome;
    // Each marked picture gets the name it is published under: its upload name with static
    // names, else its own; a name that cannot be had leaves it under its own.
    for (WorkEntry& entry : entries) {
        if (!marked(entry)) {
            continue;
        }
        outcome.anyMarked = TRUE;
        entry.local = settings.imageDir + entry.record->GetFolderPath() + entry.name;
        if (access(entry.local.c_str(), F_OK) != 0) {
            BeginStep(qm::FormatString(IDS_LOG_UPLOAD_FILE, Printable(entry.name).c_str()));
            EndStep(false, qm::LoadString(IDS_UPLOAD_PICTURE_GONE));
            entry.record->m_flags.fetch_and(static_cast<std::uint16_t>(~IEF_UPLOAD));
            progress();
            continue;
        }
        const std::string wanted = settings.staticNames ? entry.record->m_uploadName : entry.name;
        if (!IsSafeRemoteName(wanted)) {
            BeginStep(Printable(wanted));
            EndStep(false, qm::LoadString(IDS_UPLOAD_UNSAFE_NAME));
        } else if (claim(wanted, entry)) {
            entry.publishAs = wanted;
        }
        if (entry.publishAs.empty() && wanted != entry.name && claim(entry.name, entry)) {
            entry.publishAs = entry.name;
        }
        // A picture on the target under another name moves there with static names; without
        // them it is put again under its own, as the earlier page still shows the other name.
        entry.put =
            entry.onTarget.empty() || (!settings.staticNames && entry.onTarget != entry.publishAs);
    }

    // The published names keep the previous page's files until every new file is on the target
    // whole under a temporary name: a failure on the way leaves the published set as it was.
    std::vector<std::string> staged;
    auto discard = [&](std::string failed) {
        if (m_stopRequested.load()) {
            return;
        }
        if (!failed.empty()) {
            staged.push_back(std::move(failed));
        }
        for (const std::string& name : staged) {
            // A target that cannot delete one will not delete the next either.
            if (!Delete(target, name)) {
                break;
            }
        }
    };
    for (WorkEntry& entry : entries) {
        if (!marked(entry) || entry.publishAs.empty() || !entry.put) {
            continue;
        }
        if (m_stopRequested.load()) {
            return outcome;
        }
        const std::string temp = entry.publishAs + kTempSuffix;
        const bool put = Put(target, entry.local, temp);
        progress();
        if (!put) {
            discard(temp);
            return outcome;
        }
        staged.push_back(temp);
    }
    if (m_stopRequested.load()) {
        return outcome;
    }
    if (!Put(target, settings.imageDir + pageTemp, pageTemp)) {
        discard(pageTemp);
        return outcome;
    }
    staged.push_back(pageTemp);

    // Only renames are left, the page last. A picture moves onto its name once the picture that
    // lay there has moved away, whichever way the names shift: renamed over, a picture still to
    // move would be lost and its name would show the wrong one. Pictures whose names go round in
    // a circle step aside to a spare name first.
    struct Move {
        WorkEntry* entry;
        std::string from;
    };
    std::vector<Move> moves;
    for (WorkEntry& entry : entries) {
        if (marked(entry) && !entry.publishAs.empty() && entry.onTarget != entry.publishAs) {
            moves.push_back({&entry, entry.put ? entry.publishAs + kTempSuffix : entry.onTarget});
        }
    }
    bool committed = true;
    bool moved = false;
    auto sitsOnTargetOfAnother = [&](const std::string& name) {
        return std::any_of(moves.begin(), moves.end(),
                           [&](const Move& other) { return other.entry->publishAs == name; });
    };
    while (committed && !moves.empty()) {
        auto free = std::find_if(moves.begin(), moves.end(), [&](const Move& move) {
            return std::none_of(moves.begin(), moves.end(), [&](const Move& other) {
                return other.from == move.entry->publishAs;
            });
        });
        const bool stepAside = free == moves.end();
        // No move is free only when names go round: one of them steps aside, after which no
        // other waits for the name it takes.
        auto moving =
            stepAside
                ? std::find_if(moves.begin(), moves.end(),
                               [&](const Move& move) { return sitsOnTargetOfAnother(move.from); })
                : free;
        Move& move = *moving;
        const std::string to = move.entry->publishAs + (stepAside ? kTempSuffix : "");
        committed = !m_stopRequested.load() && Rename(target, move.from, to);
        if (!committed) {
            break;
        }
        std::erase(staged, move.from);
        move.entry->onTarget = to;
        moved = true;
        if (stepAside) {
            move.from = to;
        } else {
            progress();
            moves.erase(moving);
        }
    }
    committed = committed && !m_stopRequested.load() && Rename(target, pageTemp, pageName);
    if (committed) {
        std::erase(staged, pageTemp);
        // With static names too: a picture that left the page and whose name no other took
        // would stay on the target under a name no page shows.
        if (settings.deleteOldFiles) {
            for (const WorkEntry& entry : entries) {
                // A name that a picture of this pass holds is never deleted for a stale line.
                if (!entry.record && !claimed.contains(entry.previous) && !m_stopRequested.load()) {
                    Delete(target, entry.previous);
                }
            }
        }
        m_lastUpload.store(qm::CurrentTime());
    } else {
        discard({});
    }
    outcome.published = committed;
    m_progress.store(100);
    PostStatus();
    if (!committed && !moved) {
        return outcome;
    }

    // What lies on the target now, also after a rename failed on the way.
    std::vector<UploadListLine> lines;
    for (const WorkEntry& entry : entries) {
        if (entry.record && !entry.onTarget.empty()) {
            lines.push_back({entry.name, entry.onTarget});
        }
    }
    if (!WriteUploadList(settings.imageDir + kUploadListFileName,
                         settings.server + settings.directory, qm::CurrentTime(), lines)) {
        WriteErrorLog(kListFileError);
    }
    return outcome;
}

bool CFtpUploader::Put(CUploadTarget& target, const std::string& localPath,
                       const std::string& remoteName) {
    BeginStep(qm::FormatString(IDS_LOG_UPLOAD_FILE, Printable(remoteName).c_str()));
    if (EndStep(target.Put(localPath, remoteName), target.GetErrorText())) {
        return true;
    }
    NoteFailure(target.GetErrorText().empty() ? qm::LoadString(IDS_LOG_FAILED)
                                              : target.GetErrorText());
    return false;
}

bool CFtpUploader::Rename(CUploadTarget& target, const std::string& from, const std::string& to) {
    BeginStep(qm::FormatString(IDS_LOG_RENAME, Printable(to).c_str()));
    if (EndStep(target.Rename(from, to), target.GetErrorText())) {
        return true;
    }
    NoteFailure(target.GetErrorText().empty() ? qm::LoadString(IDS_LOG_FAILED)
                                              : target.GetErrorText());
    return false;
}

bool CFtpUploader::Delete(CUploadTarget& target, const std::string& remoteName) {
    BeginStep(qm::FormatString(IDS_LOG_DELETE, Printable(remoteName).c_str()));
    return EndStep(target.Delete(remoteName), target.GetErrorText());
}

void CFtpUploader::BeginStep(const std::string& text) {
    std::lock_guard lock(m_lock);
    m_lastMessage = text;
    if (m_logging.load()) {
        m_logText += text + ": ";
    }
}

bool CFtpUploader::EndStep(bool ok, const std::string& reason) {
    std::string result = qm::LoadString(ok ? IDS_LOG_OK : IDS_LOG_FAILED);
    if (!ok && !reason.empty()) {
        result += " (" + reason + ")";
    }
    std::lock_guard lock(m_lock);
    if (!ok && !reason.empty()) {
        m_lastMessage = reason;
    }
    if (m_logging.load()) {
        m_logText += result + "\r\n";
    }
    return ok;
}

void CFtpUploader::SetLastMessage(const std::string& text) {
    std::lock_guard lock(m_lock);
    m_lastMessage = text;
}

void CFtpUploader::ReportFailure(const std::string& text) {
    {
        std::lock_guard lock(m_lock);
        m_lastMessage = text;
        if (m_logging.load()) {
            m_logText += text + "\r\n";
        }
    }
    NoteFailure(text);
}

void CFtpUploader::NoteFailure(const std::string& reason) {
    // A transfer cut short by the stop failed at nothing: the transfer library's word for its
    // end would tell of a fault that was none.
    if (m_stopRequested.load()) {
        return;
    }
    {
        std::lock_guard lock(m_lock);
        if (!m_lastFailure.empty()) {
            return;
        }
        m_lastFailure = reason;
    }
    WriteErrorLog(qm::FormatString(IDS_UPLOAD_FAILED, reason.c_str()));
}

void CFtpUploader::PostStatus() {
    if (!m_stopRequested.load()) {
        qm::PostMessage(GetStatusWindow(), UM_UPLOADSTATUS, m_pCamera->GetMessageKey());
    }
}
