#pragma once

#include "engine/engine_wiring.h"

namespace qm::test {

// Installs a test's fakes for its lifetime and puts every default back when it ends, so no test
// leaks a service into the next. One at a time: an inner one would reset the outer's services.
class ScopedEngineServices {
public:
    explicit ScopedEngineServices(const EngineServices& services) { WireEngine(services); }
    ~ScopedEngineServices() { UnwireEngine(); }
    ScopedEngineServices(const ScopedEngineServices&) = delete;
    ScopedEngineServices& operator=(const ScopedEngineServices&) = delete;
};

} // namespace qm::test
