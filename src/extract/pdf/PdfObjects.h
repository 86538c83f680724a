// The PDF object model the extractor works on: numbers, strings, names, arrays, dictionaries and
// references, and the record of one numbered object with where its stream bytes lie.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kw::pdf {

struct TPdfObj;
using TPdfArray = std::vector<TPdfObj>;
using TPdfDict = std::vector<std::pair<std::string, TPdfObj>>;

enum TPdfKind : std::uint8_t { pkNull, pkBool, pkNum, pkStr, pkName, pkArray, pkDict, pkRef, pkOp };

struct TPdfObj {
    TPdfKind Kind = pkNull;
    double Num = 0;
    std::uint32_t Ref = 0;
    std::string Str; // string bytes, name or operator
    std::shared_ptr<TPdfArray> Arr;
    std::shared_ptr<TPdfDict> Dict;

    bool Is(TPdfKind k) const { return Kind == k; }
    bool IsName(std::string_view n) const { return Kind == pkName && Str == n; }
    // The value of key in a dictionary, unresolved; null when absent or not a dictionary.
    const TPdfObj* Get(std::string_view key) const {
        if (Kind != pkDict) return nullptr;
        for (const auto& [k, v] : *Dict)
            if (k == key) return &v;
        return nullptr;
    }
};

inline const TPdfObj NullObj;

// One numbered object: its value and, for a stream, where its raw bytes lie.
struct TPdfObjRec {
    TPdfObj Value;
    std::size_t StreamOff = 0, StreamLen = 0;
    bool HasStream = false;
    const std::string* Source = nullptr; // owner of the stream bytes for objects in object streams
    bool InObjStm = false;               // strings inside an object stream are not encrypted
    std::uint32_t Num = 0;
    std::uint16_t Gen = 0;
};

} // namespace kw::pdf
