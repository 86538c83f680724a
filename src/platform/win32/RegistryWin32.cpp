// Win32 registry calls behind TRegistry. Every handle is owned by one key object and closed with it.
#include "platform/win32/RegistryWin32.h"

#include <windows.h>

namespace kw {

namespace {

// A root outside the four cases gives null, and Open then returns null without calling the
// registry.
HKEY HiveHandle(TRegRoot Root) {
    switch (Root) {
    case TRegRoot::rrClassesRoot:
        return HKEY_CLASSES_ROOT;
    case TRegRoot::rrCurrentUser:
        return HKEY_CURRENT_USER;
    case TRegRoot::rrLocalMachine:
        return HKEY_LOCAL_MACHINE;
    case TRegRoot::rrUsers:
        return HKEY_USERS;
    default:
        return nullptr;
    }
}

// wchar_t is 16 bits on Windows, so these casts only reinterpret; the string form keeps its
// terminator for the API.
const wchar_t* Wide(const std::u16string& s) {
    return reinterpret_cast<const wchar_t*>(s.c_str());
}
wchar_t* Wide(char16_t* s) {
    return reinterpret_cast<wchar_t*>(s);
}

// RegOpenKeyExW wants neither a leading nor a trailing backslash.
std::u16string KeyPathArg(std::u16string_view Path) {
    while (!Path.empty() && (Path.front() == u'\\' || Path.front() == u' '))
        Path.remove_prefix(1);
    while (!Path.empty() && (Path.back() == u'\\' || Path.back() == u' '))
        Path.remove_suffix(1);
    return std::u16string(Path);
}

// A span longer than a DWORD can count reports the DWORD maximum instead of wrapping round to a
// small size.
DWORD Clamp(std::size_t n) {
    return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(n);
}

// Each object owns one open HKEY and closes it in its destructor. Copying is deleted, so the
// handle is closed exactly once.
class TWin32Key : public TRegKey {
public:
    explicit TWin32Key(HKEY Key) : FKey(Key) {}
    ~TWin32Key() override { RegCloseKey(FKey); }
    TWin32Key(const TWin32Key&) = delete;
    TWin32Key& operator=(const TWin32Key&) = delete;

    // The status is returned as the registry gave it; the Info fields are written in either case
    // from locals that start at zero.
    TRegStatus QueryInfo(TRegKeyInfo& Info) override {
        DWORD subKeys = 0, maxSubKeyLen = 0, values = 0, maxValueNameLen = 0, maxValueLen = 0;
        LONG st = RegQueryInfoKeyW(FKey, nullptr, nullptr, nullptr, &subKeys, &maxSubKeyLen, nullptr, &values,
                                   &maxValueNameLen, &maxValueLen, nullptr, nullptr);
        Info.SubKeys = subKeys;
        Info.MaxSubKeyLen = maxSubKeyLen;
        Info.Values = values;
        Info.MaxValueNameLen = maxValueNameLen;
        Info.MaxValueLen = maxValueLen;
        return st;
    }

    // NameLen and DataLen carry no input; the buffers' sizes are used instead. The three outputs
    // are written only on success, and NameLen is in characters, without the terminator.
    TRegStatus ReadValue(std::uint32_t Index, std::span<char16_t> NameBuf, std::uint32_t& NameLen,
                         std::uint32_t& Type, std::span<std::uint8_t> DataBuf,
                         std::uint32_t& DataLen) override {
        DWORD nameLen = Clamp(NameBuf.size());
        DWORD type = 0;
        DWORD dataLen = Clamp(DataBuf.size());
        // A null data pointer with a zero size would ask for the size only; the buffer of an empty
        // key may be empty, so offer a dummy byte instead.
        BYTE dummy = 0;
        BYTE* data = DataBuf.empty() ? &dummy : DataBuf.data();
        LONG st = RegEnumValueW(FKey, Index, Wide(NameBuf.data()), &nameLen, nullptr, &type, data, &dataLen);
        if (st != ERROR_SUCCESS) return st;
        // A value with data cannot fit in an empty buffer, so a success that still reports a size
        // is turned into ERROR_MORE_DATA for the caller.
        if (DataBuf.empty() && dataLen > 0) return ERROR_MORE_DATA;
        NameLen = nameLen;
        Type = type;
        DataLen = dataLen;
        return RegOk;
    }

    TRegStatus ReadSubkeyName(std::uint32_t Index, std::span<char16_t> NameBuf,
                              std::uint32_t& NameLen) override {
        // On success NameLen holds the subkey name's length in characters, without the terminator.
        DWORD nameLen = Clamp(NameBuf.size());
        LONG st =
            RegEnumKeyExW(FKey, Index, Wide(NameBuf.data()), &nameLen, nullptr, nullptr, nullptr, nullptr);
        if (st != ERROR_SUCCESS) return st;
        NameLen = nameLen;
        return RegOk;
    }

    // Name is copied into a std::u16string for its terminator. The subkey is opened for reading in
    // the 64-bit view, and any failure gives null.
    std::unique_ptr<TRegKey> OpenSubkey(std::u16string_view Name) override {
        HKEY sub = nullptr;
        std::u16string name(Name);
        if (RegOpenKeyExW(FKey, Wide(name), 0, KEY_READ | KEY_WOW64_64KEY, &sub) != ERROR_SUCCESS)
            return nullptr;
        return std::make_unique<TWin32Key>(sub);
    }

    // Only the value's existence is asked: null data and size pointers request no data. An empty
    // name tests the key's default value.
    bool ValueExists(std::u16string_view Name) override {
        std::u16string name(Name);
        DWORD type = 0;
        return RegQueryValueExW(FKey, Wide(name), nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS;
    }

private:
    HKEY FKey;
};

class TWin32Registry : public TRegistry {
public:
    std::unique_ptr<TRegKey> OpenRead(TRegRoot Root, std::u16string_view Path) override {
        return Open(Root, Path, KEY_READ | KEY_WOW64_64KEY);
    }

    // Null whenever the registry refuses this access.
    std::unique_ptr<TRegKey> OpenFullAccess(TRegRoot Root, std::u16string_view Path) override {
        return Open(Root, Path, KEY_ALL_ACCESS | KEY_WOW64_64KEY);
    }

    // The first call returns the size needed, terminator included, and the next call fills a
    // buffer of that size. There are at most three tries; a zero size or a failure returns the
    // text unexpanded. For example, need 12 and got 12 give 11 characters.
    std::u16string ExpandEnvironment(std::u16string_view Text) override {
        std::u16string src(Text);
        DWORD need = ExpandEnvironmentStringsW(Wide(src), nullptr, 0);
        // The size may change between the two calls if another thread sets a variable.
        for (int attempt = 0; attempt < 3 && need > 0; ++attempt) {
            std::u16string out(need, u'\0');
            DWORD got = ExpandEnvironmentStringsW(Wide(src), Wide(out.data()), need);
            if (got == 0) break;
            if (got <= need) {
                out.resize(got - 1);
                return out;
            }
            need = got;
        }
        return src;
    }

private:
    // The path is trimmed before opening; an unknown root or a failed open gives null.
    static std::unique_ptr<TRegKey> Open(TRegRoot Root, std::u16string_view Path, REGSAM Access) {
        HKEY hive = HiveHandle(Root);
        if (!hive) return nullptr;
        std::u16string path = KeyPathArg(Path);
        HKEY key = nullptr;
        if (RegOpenKeyExW(hive, Wide(path), 0, Access, &key) != ERROR_SUCCESS) return nullptr;
        return std::make_unique<TWin32Key>(key);
    }
};

} // namespace

// A function-local static is built once, safely even on first use from several threads.
TRegistry& Win32Registry() {
    static TWin32Registry registry;
    return registry;
}

} // namespace kw
