#include "platform/registry.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <stdlib.h>
#include <string>

namespace {

const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";
constexpr int kTypicalValues = 200;

// A store of a typical size in a private folder, never the user's own settings.
class PrivateStore {
public:
    PrivateStore() {
        m_folder = (std::filesystem::temp_directory_path() / "qmbench-XXXXXX").string();
        if (!mkdtemp(m_folder.data())) {
            return;
        }
        setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
        CRegistry registry(HKEY_CURRENT_USER);
        for (int i = 0; i < kTypicalValues; ++i) {
            registry.WriteSubKeyString("Value" + std::to_string(i), "some setting text",
                                       kProgramKey + "\\Section" + std::to_string(i % 10));
        }
    }
    ~PrivateStore() {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

private:
    std::string m_folder;
};

void UsePrivateStore() {
    static PrivateStore store;
}

// What a short-lived key object on the stack costs for one read: open, read, close.
void ReadOneValue(benchmark::State& state) {
    UsePrivateStore();
    for (auto _ : state) {
        CRegistry registry(kProgramKey + "\\Section3", HKEY_CURRENT_USER);
        benchmark::DoNotOptimize(registry.ReadString("Value13"));
    }
}
BENCHMARK(ReadOneValue);

// One write: lock, re-read, atomic replace with fsync.
void WriteOneValue(benchmark::State& state) {
    UsePrivateStore();
    CRegistry registry(kProgramKey, HKEY_CURRENT_USER);
    DWORD value = 0;
    for (auto _ : state) {
        registry.WriteDword("Counter", ++value);
    }
}
BENCHMARK(WriteOneValue)->Unit(benchmark::kMillisecond);

} // namespace
