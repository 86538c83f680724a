// A unique temporary folder per test, addressed with Windows-form paths ("\" separators) that the
// portable file system maps onto it; and a file system that fails on request.
#pragma once

#include "config/SettingsFile.h"
#include "core/CaseFolding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace kw::test {

class TTempFolder {
public:
    TTempFolder() {
        std::random_device rd;
        FPath =
            std::filesystem::temp_directory_path() / ("kwcfg_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(FPath);
    }
    ~TTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // The folder as the settings code sees it, ending with "\".
    std::u16string Win() const {
        std::u16string p = Utf8ToUtf16(FPath.string());
        for (char16_t& c : p)
            if (c == u'/') c = u'\\';
        return p + u"\\";
    }
    std::filesystem::path Native(const std::string& Relative) const {
        std::string r = Relative;
        for (char& c : r)
            if (c == '\\') c = '/';
        return FPath / r;
    }
    void MakeFolder(const std::string& Relative) const {
        std::filesystem::create_directories(Native(Relative));
    }
    void Write(const std::string& Relative, const std::string& Bytes) const {
        std::filesystem::create_directories(Native(Relative).parent_path());
        std::ofstream(Native(Relative), std::ios::binary) << Bytes;
    }
    std::string Read(const std::string& Relative) const {
        std::ifstream f(Native(Relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    bool Exists(const std::string& Relative) const { return std::filesystem::exists(Native(Relative)); }

private:
    std::filesystem::path FPath;
};

// The portable file system with switchable faults: writes that fail (after writing half the bytes),
// renames that fail, and folders that refuse new files.
class TFaultyFileSystem final : public ISettingsFileSystem {
public:
    bool FailWrites = false;
    bool FailReplace = false;
    bool FailInPlace = false;
    bool FailReads = false;
    // Faults hit only paths that start with this (all paths when empty).
    std::u16string Only;
    int Writes = 0;

    bool FileExists(const std::u16string& P) override { return FReal.FileExists(P); }
    bool FolderExists(const std::u16string& P) override { return FReal.FolderExists(P); }
    bool CreateFolder(const std::u16string& P) override { return FReal.CreateFolder(P); }
    TFileReadStatus ReadFile(const std::u16string& P, std::vector<std::uint8_t>& B, std::size_t M) override {
        if (FailReads && Hit(P) && FReal.FileExists(P)) return frsError;
        return FReal.ReadFile(P, B, M);
    }
    bool WriteNewFile(const std::u16string& P, std::span<const std::uint8_t> B) override {
        ++Writes;
        if (!FailWrites || !Hit(P)) return FReal.WriteNewFile(P, B);
        // A disk that fills up in the middle: half the bytes land, then the write fails and the
        // writer removes what it made.
        FReal.WriteNewFile(P, B.first(B.size() / 2));
        FReal.RemoveFile(P);
        return false;
    }
    bool ReplaceWith(const std::u16string& F, const std::u16string& T) override {
        return !(FailReplace && Hit(T)) && FReal.ReplaceWith(F, T);
    }
    bool RewriteInPlace(const std::u16string& P, std::span<const std::uint8_t> B) override {
        ++Writes;
        return !(FailInPlace && Hit(P)) && FReal.RewriteInPlace(P, B);
    }
    bool RemoveFile(const std::u16string& P) override { return FReal.RemoveFile(P); }
    bool CanWriteFile(const std::u16string& P) override {
        return !(FailInPlace && Hit(P)) && FReal.CanWriteFile(P);
    }

private:
    bool Hit(const std::u16string& P) const { return P.compare(0, Only.size(), Only) == 0; }
    TPortableFileSystem FReal;
};

class TRecordingSink final : public ISettingsWriteErrorSink {
public:
    void ShowSettingsWriteError(const TUserMessage& M) override { Keys.emplace_back(M.Key); }
    std::vector<std::string> Keys;
};

inline std::string U8(std::u16string_view s) {
    return Utf16ToUtf8(s);
}

} // namespace kw::test
