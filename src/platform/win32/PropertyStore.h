// File metadata through the Windows property system, with our own format readers behind it for
// files whose property store cannot be opened (Wine answers "not implemented") or holds none of
// the content properties (Windows without a property handler for the type).
#pragma once

#include "extract/metadata/MetaDataSearch.h"

#include <cstdint>
#include <memory>

namespace kw {

// COM for the calling thread, from construction to destruction; the uninitialise is paired with
// a successful initialise only. Construct and destroy on the same thread.
class TComThreadScope {
public:
    TComThreadScope();
    ~TComThreadScope();
    TComThreadScope(const TComThreadScope&) = delete;
    TComThreadScope& operator=(const TComThreadScope&) = delete;
    bool Initialised() const { return FInitialised; }

private:
    bool FInitialised = false;
};

// The Windows metadata source of one worker. It initialises COM for the thread it is made on, so
// the worker makes it on its own thread (when metadata search is on) and destroys it there.
class TPropertyStoreMetaDataSource final : public IMetaDataSource {
public:
    TPropertyStoreMetaDataSource() = default;
    TMetaDataResult GetMetaData(const std::u16string& Path, std::u16string_view Ext,
                                const TExtractBudget& Budget) override;

    // The property store alone: false when it cannot be opened. Every interface is released and
    // every value cleared whatever happens.
    bool ReadPropertyStore(const std::u16string& Path, const TExtractBudget& Budget, TPropEntries& Out);

private:
    TComThreadScope FCom;
};

// Local time of a UTC file time through the system's time-zone rules.
bool Win32FileTimeToLocal(std::int64_t FileTime, TDateTimeParts& Out);

} // namespace kw
