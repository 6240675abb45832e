#pragma once

class CQuillmereDoc;

// Rebuilds the camera's logo image from its event settings as the settings windows change them.
// A logo that does not load leaves the camera without one and nothing is said: the user may be
// halfway through typing its name.
void RebuildDocumentLogo(CQuillmereDoc& doc);
