#pragma once

class CQuillmereDoc;

// Rebuilds the camera's logo image from its event settings: none unless "Add Logo" is on and the
// file is a valid picture, then given its transparent colour when "Transparent Logo" is on. A
// logo that does not load, or loads empty, leaves the camera without one, and nothing is said.
// A relative file name lies in the program's folder.
void RebuildDocumentLogo(CQuillmereDoc& doc);
