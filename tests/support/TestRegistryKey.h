// A registry key of the test's own under HKEY_CURRENT_USER\Software, shared by the Windows tests
// that search the real registry.
#pragma once

#include <windows.h>

#include <sddl.h>
#include <string>
#include <vector>

namespace kw::test {

// Creates HKEY_CURRENT_USER\Software\<unique name> and deletes the whole tree when it goes, first
// giving back full access to any key a test locked.
class TTestKey {
public:
    explicit TTestKey(const std::wstring& Prefix = L"KwensaRegTest_") {
        Name = Prefix + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(GetTickCount64());
        Path = L"Software\\" + Name;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, Path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                            nullptr, &FKey, nullptr) != ERROR_SUCCESS)
            FKey = nullptr;
    }
    ~TTestKey() {
        for (const std::wstring& sub : FLocked) {
            HKEY k = nullptr;
            if (RegOpenKeyExW(FKey, sub.c_str(), 0, WRITE_DAC | KEY_WOW64_64KEY, &k) == ERROR_SUCCESS) {
                // A null DACL gives everyone every right again.
                SECURITY_DESCRIPTOR sd;
                InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
                SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE);
                RegSetKeySecurity(k, DACL_SECURITY_INFORMATION, &sd);
                RegCloseKey(k);
            }
        }
        if (FKey) {
            RegCloseKey(FKey);
            RegDeleteTreeW(HKEY_CURRENT_USER, Path.c_str());
        }
    }
    TTestKey(const TTestKey&) = delete;
    TTestKey& operator=(const TTestKey&) = delete;

    bool Ok() const { return FKey != nullptr; }

    HKEY Create(const std::wstring& Sub) {
        HKEY k = nullptr;
        RegCreateKeyExW(FKey, Sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &k,
                        nullptr);
        return k;
    }
    void Set(const std::wstring& Sub, const std::wstring& Value, DWORD Type, const void* Data, DWORD Size) {
        HKEY k = Sub.empty() ? FKey : Create(Sub);
        RegSetValueExW(k, Value.c_str(), 0, Type, static_cast<const BYTE*>(Data), Size);
        if (k != FKey) RegCloseKey(k);
    }
    void SetString(const std::wstring& Sub, const std::wstring& Value, const std::wstring& Text,
                   DWORD Type = REG_SZ) {
        Set(Sub, Value, Type, Text.c_str(), static_cast<DWORD>((Text.size() + 1) * sizeof(wchar_t)));
    }

    // The tree both registry searches look at: every data type, "kwq" in names and data, a
    // 200-character value, and subkeys with and without a hit.
    void AddSampleTree() {
        SetString(L"", L"", L"default value kwq");
        SetString(L"", L"Long", L"kwq" + std::wstring(197, L'L'));
        SetString(L"", L"Editor", L"%SystemRoot%\\notepad.exe", REG_EXPAND_SZ);
        const wchar_t multi[] = L"one\0two\0third kwq\0";
        Set(L"", L"Multi", REG_MULTI_SZ, multi, sizeof multi);
        DWORD max = 4294967295u;
        Set(L"", L"Max", REG_DWORD, &max, sizeof max);
        const BYTE bin[] = {'k', 0, 'w', 0, 'q', 0};
        Set(L"", L"BinKwq", REG_BINARY, bin, sizeof bin);
        SetString(L"Sub kwq\\Inner", L"Deep", L"kwq deep");
        SetString(L"Plain", L"Nothing", L"nothing");
    }

    // Denies setting values to everyone; true when the system then refuses a full-access open.
    bool Lock(const std::wstring& Sub) {
        HKEY k = Create(Sub);
        if (!k) return false;
        RegCloseKey(k);
        if (RegOpenKeyExW(FKey, Sub.c_str(), 0, WRITE_DAC | KEY_WOW64_64KEY, &k) != ERROR_SUCCESS)
            return false;
        FLocked.push_back(Sub);
        BYTE sidBuf[SECURITY_MAX_SID_SIZE];
        DWORD sidSize = sizeof sidBuf;
        CreateWellKnownSid(WinWorldSid, nullptr, sidBuf, &sidSize);
        BYTE aclBuf[512];
        ACL* acl = reinterpret_cast<ACL*>(aclBuf);
        InitializeAcl(acl, sizeof aclBuf, ACL_REVISION);
        AddAccessDeniedAce(acl, ACL_REVISION, KEY_SET_VALUE, sidBuf);
        AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ | WRITE_DAC | DELETE, sidBuf);
        SECURITY_DESCRIPTOR sd;
        InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
        LONG st = RegSetKeySecurity(k, DACL_SECURITY_INFORMATION, &sd);
        RegCloseKey(k);
        if (st != ERROR_SUCCESS) return false;
        HKEY probe = nullptr;
        if (RegOpenKeyExW(FKey, Sub.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &probe) == ERROR_SUCCESS) {
            RegCloseKey(probe);
            return false;
        }
        return true;
    }

    std::wstring Name, Path;

private:
    HKEY FKey = nullptr;
    std::vector<std::wstring> FLocked;
};

} // namespace kw::test
