// The window tests make their windows the way kwensa.exe does after its start: the program's
// temporary folder is set first, so that Start's check of it passes instead of showing an error box
// that nobody closes.
#ifdef _WIN32

#include "extract/TempFiles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

class TProgramStartEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        wchar_t tmp[MAX_PATH + 1];
        const DWORD n = ::GetTempPathW(MAX_PATH, tmp);
        std::wstring dir(tmp, n < MAX_PATH ? n : 0);
        dir += L"Kwensa\\";
        ::CreateDirectoryW(dir.c_str(), nullptr);
        kw::SetTempDir(std::u16string(dir.begin(), dir.end()));
    }
};

// Registered before main runs; gtest sets it up once, before the first test.
[[maybe_unused]] ::testing::Environment* const GEnvironment =
    ::testing::AddGlobalTestEnvironment(new TProgramStartEnvironment);

} // namespace

#endif
