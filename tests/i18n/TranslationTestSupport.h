// Helpers shared by the translation tests: base64 for hand-made language data and a temporary
// folder that stands in for the tool suite.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace kw::test {

// Standard padded base64: each full group of three bytes is packed high byte first into 24 bits
// and written as four 6-bit alphabet indices, so "Man" (0x4D616E) gives "TWFu".
inline std::string EncodeBase64(std::string_view Bytes) {
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= Bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(Bytes[i]) << 16) |
                           (static_cast<unsigned char>(Bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(Bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6)
            out.push_back(Alphabet[(v >> s) & 63]);
    }
    // One or two leftover bytes are zero-filled to 24 bits and give two or three characters,
    // padded with '=' to four, so "M" gives "TQ==" and an empty input gives an empty string.
    const std::size_t rest = Bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(Bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(Bytes[i + 1]) << 8;
        out.push_back(Alphabet[(v >> 18) & 63]);
        out.push_back(Alphabet[(v >> 12) & 63]);
        out.push_back(rest == 2 ? Alphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// Owns a new folder under the system temp folder, named from one random number, and deletes it
// with all its content when destroyed; copying is deleted so only one object removes the folder.
class TTempFolder {
public:
    TTempFolder() {
        std::random_device rd;
        FPath = std::filesystem::temp_directory_path() / ("kw_i18n_test_" + std::to_string(rd()));
        std::filesystem::create_directories(FPath);
    }
    ~TTempFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(FPath, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }

    void Write(const std::filesystem::path& Relative, std::string_view Bytes) const {
        const auto full = FPath / Relative;
        // Parent folders are created first so Relative may name nested paths; the file is opened
        // in binary mode and replaces any earlier content.
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary);
        out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    }

private:
    std::filesystem::path FPath;
};

} // namespace kw::test
