#pragma once

#include <string>

namespace qm {

// A document type the desktop opens with our programs: a shared-mime-info package of its own in
// $XDG_DATA_HOME/mime/packages, after which the user's mime database is rebuilt.
struct DocumentType {
    std::string mimeType;    // "application/x-quillmere-camera"
    std::string packageFile; // the package's file name, "quillmere.xml"
    std::string comment;     // the type's name as the desktop shows it
    std::string extension;   // with its dot, ".qlm"
};

// The viewer registers its ".olv" type when it runs; Quillmere's removal takes it away too, as
// the viewer is installed with it.
constexpr char kViewerMimeType[] = "application/x-orlendis-viewer";
constexpr char kViewerMimePackage[] = "orlendis.xml";

void RegisterDocumentType(const DocumentType& type);

// Removes the package; once no package of the user is left the whole generated database goes.
void UnregisterDocumentType(const std::string& packageFile);

} // namespace qm
