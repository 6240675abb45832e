#pragma once

class CPropSheet;
class CQuillmereDoc;

namespace qm::test {

// Turns on what greys the camera's number and duration fields, so that every one is in use.
void UseEveryNumberField(CQuillmereDoc& camera);

// Every number and duration field of the camera settings sheet, typed as a user may: letters, a
// negative number, one too large, nothing, the edges of the field's range and just beyond them.
// Each text is either stored as typed at Apply, or Apply stops with one message that names the
// field and its range, and the camera keeps its value.
void CheckNumberFields(CPropSheet& sheet, CQuillmereDoc& camera);

} // namespace qm::test
