// File metadata through the Windows property system.
#include "platform/win32/PropertyStore.h"

#include "extract/metadata/PropertyNames.h"

#include <windows.h>

#include <objbase.h>
#include <propidl.h>
#include <propsys.h>
#include <shobjidl.h>

#include <cstring>
#include <string>

namespace kw {

namespace {

// Deleter for std::unique_ptr holding a COM interface: the one reference the owner holds is
// released once when it goes out of scope, and a null pointer is skipped.
struct TComRelease {
    void operator()(IUnknown* p) const {
        if (p) p->Release();
    }
};

// A PROPVARIANT cleared whatever way its scope is left.
struct TPropVariant {
    PROPVARIANT V;
    TPropVariant() { PropVariantInit(&V); }
    // PropVariantClear frees whatever strings or vectors GetValue allocated into V, so each value
    // read in the loop below is freed before the next one.
    ~TPropVariant() { PropVariantClear(&V); }
    TPropVariant(const TPropVariant&) = delete;
    TPropVariant& operator=(const TPropVariant&) = delete;
};

// On Windows wchar_t is 16 bits, so the text is reinterpreted as UTF-16 rather than converted, and
// copied up to its terminator.
std::u16string FromWide(const wchar_t* s) {
    if (!s) return {}; // a null string is an empty one
    return std::u16string(reinterpret_cast<const char16_t*>(s));
}

// Type always keeps vt, even for types the switch does not handle, so those can still be named.
// Only the field of the matching case is set; the others keep their defaults.
TPropValue ToPropValue(const PROPVARIANT& v) {
    TPropValue out;
    out.Type = v.vt;
    switch (v.vt) {
    case VT_EMPTY:
        break;
    case VT_I4:
        out.Int = v.lVal;
        break;
    case VT_R8:
        out.Real = v.dblVal;
        break;
    case VT_BSTR:
        out.Str = FromWide(v.bstrVal);
        break;
    case VT_LPWSTR:
        out.Str = FromWide(v.pwszVal);
        break;
    case VT_BOOL:
        // VARIANT_TRUE is -1, so any value other than VARIANT_FALSE is stored as 1.
        out.Int = v.boolVal != VARIANT_FALSE;
        break;
    case VT_UI1:
        out.Int = v.bVal;
        break;
    case VT_UI2:
        out.Int = v.uiVal;
        break;
    case VT_UI4:
        out.Int = v.ulVal;
        break;
    case VT_UI8:
        // Unsigned values above the int64 maximum wrap round to negative numbers.
        out.Int = static_cast<std::int64_t>(v.uhVal.QuadPart);
        break;
    case VT_FILETIME:
        // The two halves are joined into one 64-bit count; for example high 1 and low 5 give
        // 4294967301.
        out.Int = static_cast<std::int64_t>(static_cast<std::uint64_t>(v.filetime.dwHighDateTime) << 32 |
                                            v.filetime.dwLowDateTime);
        break;
    case VT_VECTOR | VT_LPWSTR:
        // The loop also stops when pElems is null, so a count with no array gives an empty list.
        for (ULONG i = 0; i < v.calpwstr.cElems && v.calpwstr.pElems; ++i)
            out.Strs.push_back(FromWide(v.calpwstr.pElems[i]));
        break;
    default:
        break; // shown as UNSUPPORTED_TYPE(n)
    }
    return out;
}

// The properties our readers give; a store that has none of them has no handler for the type.
bool HasContentProperty(const TPropEntries& Props) {
    static const TPropertyKey* keys[] = {
        &pk::Title,       &pk::Subject,        &pk::Author,      &pk::Keywords,
        &pk::Comment,     &pk::Copyright,      &pk::CameraModel, &pk::CameraManufacturer,
        &pk::Artist,      &pk::AlbumTitle,     &pk::Genre,       &pk::Year,
        &pk::Composer,    &pk::Lyrics,         &pk::Publisher,   &pk::DateTaken,
        &pk::AlbumArtist, &pk::ApplicationName};
    // The key array is static, so it is built once for the process.
    for (const auto& p : Props)
        for (const auto* k : keys)
            if (p.Key == *k) return true;
    return false;
}

} // namespace

TComThreadScope::TComThreadScope() {
    // A single-threaded apartment with OLE1 DDE turned off; any result other than S_OK or S_FALSE
    // leaves FInitialised false, so the destructor does nothing.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // S_FALSE: already initialised on this thread, and still to be balanced. RPC_E_CHANGED_MODE:
    // someone else's apartment, which is not ours to end.
    FInitialised = hr == S_OK || hr == S_FALSE;
}

TComThreadScope::~TComThreadScope() {
    if (FInitialised) CoUninitialize();
}

bool Win32FileTimeToLocal(std::int64_t FileTime, TDateTimeParts& Out) {
    // Negative times are refused before the value is split; otherwise the halves mirror the join
    // in ToPropValue.
    if (FileTime < 0) return false;
    FILETIME utc, local;
    utc.dwLowDateTime = static_cast<DWORD>(FileTime & 0xFFFFFFFF);
    utc.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(FileTime) >> 32);
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)) return false;
    Out = {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
    return true;
}

// Out is cleared first, so a false result leaves it empty. False comes only when COM is not
// initialised or the store cannot be opened; a failed count still returns true with Out empty.
bool TPropertyStoreMetaDataSource::ReadPropertyStore(const std::u16string& Path, const TExtractBudget& Budget,
                                                     TPropEntries& Out) {
    Out.clear();
    if (!FCom.Initialised()) return false;
    IPropertyStore* raw = nullptr;
    // Each UTF-16 unit is copied into a wchar_t unit, which is the same encoding on Windows.
    const std::wstring path(Path.begin(), Path.end());
    const HRESULT hr = SHGetPropertyStoreFromParsingName(path.c_str(), nullptr, GPS_DEFAULT,
                                                         IID_IPropertyStore, reinterpret_cast<void**>(&raw));
    // The pointer is wrapped before hr is tested, so the interface is released on every path out
    // of the function.
    std::unique_ptr<IPropertyStore, TComRelease> store(raw);
    if (FAILED(hr) || !store) return false;
    DWORD count = 0;
    if (FAILED(store->GetCount(&count))) return true;
    for (DWORD i = 0; i < count; ++i) {
        // Once the budget runs out, the properties read so far are kept and the result is still
        // true.
        if (Budget.Exhausted()) break;
        PROPERTYKEY key;
        // A property whose key or value cannot be read is skipped and the rest are still read.
        if (FAILED(store->GetAt(i, &key))) continue;
        TPropVariant value;
        if (FAILED(store->GetValue(key, &value.V))) continue;
        TPropEntry e;
        static_assert(sizeof(key.fmtid) == 16);
        // The GUID's 16 bytes are copied as they are into the portable key.
        std::memcpy(e.Key.FmtId.data(), &key.fmtid, 16);
        e.Key.Pid = key.pid;
        e.Value = ToPropValue(value.V);
        Out.push_back(std::move(e));
    }
    return true;
}

// The store's entries come first. When the store opened and holds a content property they are the
// whole answer; otherwise the budget is checked and the format readers' entries are appended. Any
// exception gives esDamaged, with the entries already collected kept.
TMetaDataResult TPropertyStoreMetaDataSource::GetMetaData(const std::u16string& Path, std::u16string_view Ext,
                                                          const TExtractBudget& Budget) {
    TMetaDataResult r;
    try {
        TPropEntries props;
        const bool opened = ReadPropertyStore(Path, Budget, props);
        // The entries are named even when the store did not open; props is empty then, so nothing
        // is named.
        r.Entries = NameProperties(props, Win32FileTimeToLocal);
        if (opened && HasContentProperty(props)) return r;
        // A spent budget ends the call here with that status, and the readers are not run.
        if ((r.Status = Budget.Check()) != esOk) return r;
        // Our readers' values follow whatever the store gave, so the order stays stable.
        TReaderMetaDataSource readers(Win32FileTimeToLocal);
        auto own = readers.GetMetaData(Path, Ext, Budget);
        r.Status = own.Status;
        for (auto& e : own.Entries)
            r.Entries.push_back(std::move(e));
    } catch (...) {
        r.Status = esDamaged;
    }
    return r;
}

} // namespace kw
