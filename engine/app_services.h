#pragma once

#include "platform/win_types.h"

#include <cstdint>
#include <string>

class CQuillmereDoc;

// The program's version text, which camera files record and the update check compares.
extern const char* const kProgramFileVersion;

// The application's services that camera code, workers and the shell share. The application
// object derives from this class, so that its members keep their names (CQuillmereApp::GetAppDir).
// Every member may be called from any thread.
class CAppServices {
public:
    // The program folder, with a trailing separator.
    static std::string GetAppDir();
    // Free megabytes for this user on the file system that holds path (an absolute path; the
    // folder need not exist yet). Counted in 64 bits, so a disk of any size never reads as full.
    static BOOL GetDiskFreeMB(const std::string& path, std::uint64_t& freeMB);
    // A new, empty, private (0600) file in the system's temporary folder, named "QM" + six
    // characters; empty when none could be made.
    static std::string GetTempFileName();
    // The version text a file carries: the program's own for the running program, else the
    // "QuillmereFileVersion=" text inside the file; empty when there is none.
    static std::string GetFileVersionText(const std::string& path);
    // String 128, the program title.
    static std::string GetAppTitle();

    // The open cameras in the order they were opened, which is also the order of the web
    // server's camera numbers. GetNextDocument of null is the first; of the last camera, or of one
    // that is not open, null. Called on the GUI thread, which opens and closes cameras.
    static CQuillmereDoc* GetFirstDocument();
    static CQuillmereDoc* GetNextDocument(const CQuillmereDoc* doc);
    // Applies every camera's schedule and external switch; TRUE when a camera's monitoring runs
    // afterwards (the tray icon shows it).
    static BOOL CheckDocuments();
    // One idle step of every camera (reading its stored-picture list); TRUE while one of them
    // wants another step before the program waits for events.
    static BOOL OnIdle(LONG idleCount);
    // Opens the manual's index page with the desktop's default program.
    static void OnHelpFinder();

    // Creates every missing folder of path (without its last component when pathEndsWithFile);
    // TRUE when the folder exists afterwards.
    static BOOL CreateFolderPath(const std::string& path, bool pathEndsWithFile);
    // Empties and removes a folder: sub folders first, files only with deleteFiles, then the
    // folder itself when it is empty. Symbolic links are removed as links, never followed, so
    // nothing outside path is touched.
    static void DeleteFolderTree(const std::string& path, bool deleteFiles);
    // Writes, or with an empty target deletes, the desktop entry linkName in folder: "Startup"
    // for the log-in autostart entries, else a sub folder of the application menu. With target
    // and linkName empty, the menu sub folder goes with everything in it. Arguments are
    // separated by blanks. An entry given the document type it opens (a MIME type) is offered
    // by the desktop for such files, which it passes as one more argument. TRUE when an entry
    // was written or deleted.
    static BOOL UpdateShortcut(const std::string& folder, const std::string& linkName,
                               const std::string& target, const std::string& arguments,
                               const std::string& opensType = "");
};
