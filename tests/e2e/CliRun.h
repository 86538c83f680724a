// Running kwensa-cli.exe from a whole-program test: the exact command line through CreateProcessW,
// its exit status and both outputs, and the rows' names for comparison with a table.
#pragma once

#include "../support/ChildProcess.h"
#include "core/CaseFolding.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kw::test {

inline std::wstring CliPath() {
    std::wstring p = L"Z:";
    for (char c : std::string(KW_BINARY_DIR))
        p += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return p + L"\\kwensa-cli.exe";
}

inline std::string Narrow(const std::wstring& w) {
    return Utf16ToUtf8(std::u16string(w.begin(), w.end()));
}

struct TCliRun {
    DWORD Exit = 0xFFFFFFFF;
    std::string Out, Err;
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        std::size_t start = 0;
        while (start < Out.size()) {
            const auto nl = Out.find('\n', start);
            rows.push_back(Out.substr(start, nl - start));
            start = nl == std::string::npos ? Out.size() : nl + 1;
        }
        return rows;
    }
    // Lower-cased last path component of every row, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (auto r : Rows()) {
            while (!r.empty() && (r.back() == '\\' || r.back() == '\r'))
                r.pop_back();
            std::string n = r.substr(r.rfind('\\') + 1);
            std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
            names.push_back(n);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Runs the program with exactly Args after its quoted path (no shell, no quoting rewritten).
inline TCliRun RunCli(const std::wstring& Args) {
    const auto child = RunChild(L"\"" + CliPath() + L"\" " + Args);
    if (!child.Started) ADD_FAILURE() << "cannot start " << Narrow(CliPath());
    if (child.TimedOut) ADD_FAILURE() << "kwensa-cli did not end; it printed:\n" << child.Out << child.Err;
    return {child.Exit, child.Out, child.Err};
}

inline bool Contains(const std::string& Text, const std::string& Part) {
    return Text.find(Part) != std::string::npos;
}

} // namespace kw::test
