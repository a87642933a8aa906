// Reads arbitrary bytes as the settings file; what is then written must
// read back to the same settings, so writing them again gives the same file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/files/settings_file.h"
#include "tests/fuzz/fuzz_support.h"

using namespace krv;

namespace {

std::string Home;

std::string FileText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void PutFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

// The settings file written after reading text from the defaults.
std::string ReadThenWrite(const std::string& text) {
    InitDefaults();
    PutFile(IniFileName(), text);
    ReadIniFile();
    WriteIniFile();
    CalcError = 0;
    return FileText(IniFileName());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/krv_settings_fuzz_XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    Home = pattern;
    setenv("KRV_HOME", Home.c_str(), 1);
    fuzz::InitEngineOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string first = ReadThenWrite(std::string(reinterpret_cast<const char*>(data), size));
    const std::string second = ReadThenWrite(first);
    if (first != second) fuzz::Broken("settings do not read back as written", first, second);
    return 0;
}
