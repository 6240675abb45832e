/*
 * Collects the results of a page's registry writes and reports the first failure once, at the end.
 */
#include "settings/program_key_writes.h"

#include "platform/registry_profile.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/user_services.h"

CProgramKeyWrites::CProgramKeyWrites() {
    // The writability check is noted first, so a failure there is the one reported.
    Note(qm::RegistryStore::CheckWritable(HKEY_CURRENT_USER));
    m_key.Create(qm::GetProfileKey());
}

void CProgramKeyWrites::Note(LONG result) {
    if (m_error == ERROR_SUCCESS) {
        m_error = result;
    }
}

bool CProgramKeyWrites::Finish() const {
    if (m_error == ERROR_SUCCESS) {
        return true;
    }
    qm::MessageBox(qm::FormatString(IDS_PROGRAM_SETTINGS_NOT_SAVED,
                                    qm::RegistryStore::DescribeError(m_error).c_str()),
                   qm::MB_OK | qm::MB_ICONEXCLAMATION);
    return false;
}
