#pragma once

#include "shell/gui/program_wiring.h"

namespace qm::test {

// The program's wiring with a test's fakes for its lifetime; every default comes back when it
// ends. Nothing a test leaves out opens a window of its own: message boxes go to standard error,
// the compression-options dialog takes the options as they are and a login question is
// cancelled.
class ScopedProgramServices {
public:
    explicit ScopedProgramServices(ProgramServices services) {
        if (!services.aviOptionsDialog) {
            services.aviOptionsDialog = [](wxWindow*, AVICOMPRESSOPTIONS&) -> BOOL { return TRUE; };
        }
        if (!services.user.askLogin) {
            services.user.askLogin = [](const LoginQuestion&, LoginAnswer&) { return IDCANCEL; };
        }
        WireProgram(services);
    }
    ~ScopedProgramServices() { UnwireProgram(); }
    ScopedProgramServices(const ScopedProgramServices&) = delete;
    ScopedProgramServices& operator=(const ScopedProgramServices&) = delete;
};

} // namespace qm::test
