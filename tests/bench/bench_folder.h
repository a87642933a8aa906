#pragma once
// A folder of this process's own in the temporary folder, removed at exit:
// two benchmark runs at once never share a file, and the folder's size (which
// a save's look-ups by name read) is the same on every machine.
#include <filesystem>
#include <string>
#include <unistd.h>

namespace krv_bench {

inline const std::filesystem::path& BenchFolder() {
    struct TFolder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("krv_bench_" + std::to_string(::getpid()));
        TFolder() { std::filesystem::create_directories(path); }
        ~TFolder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const TFolder folder;
    return folder.path;
}

inline std::string BenchPath(const std::string& name) { return (BenchFolder() / name).string(); }

} // namespace krv_bench
