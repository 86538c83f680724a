// Decodes the built-in word list and builds the lemma dictionary from it.
#include "matching/LemmaData.h"

#include "core/CaseFolding.h"
#include "matching/NaturalSearch.h"

namespace kw {
namespace {

#include "matching/LemmaData.inc"

// Mixes each UTF-16 code unit in with xor and then a multiply. SlotOf keeps only the low bits that
// the table's mask allows.
std::uint32_t HashOf(std::u16string_view s) {
    std::uint32_t h = 2166136261u;
    for (char16_t c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// One entry "form:code": code is "=" + base, or a digit k + text (the form without its last k
// characters, then the text).
TLemmaPair DecodeEntry(std::string_view entry) {
    const std::size_t colon = entry.find(':');
    TLemmaPair pair;
    pair.Form = Utf8ToUtf16(entry.substr(0, colon));
    const std::string_view code = entry.substr(colon + 1);
    // "ran:=run" gives base "run". "cities:3y" drops 3 characters and appends "y", which gives
    // "city".
    if (code[0] == '=') {
        pair.Base = Utf8ToUtf16(code.substr(1));
    } else {
        const std::size_t strip = static_cast<std::size_t>(code[0] - '0');
        pair.Base = pair.Form.substr(0, pair.Form.size() - strip) + Utf8ToUtf16(code.substr(1));
    }
    return pair;
}

} // namespace

bool IsLemmaWordChar(char16_t c) {
    return IsWordChar(c);
}

std::vector<TLemmaPair> BuiltinLemmaPairs() {
    const std::string_view data(kLemmaPairData, sizeof(kLemmaPairData) - 1);
    std::vector<TLemmaPair> pairs;
    pairs.reserve(42000);
    std::size_t pos = 0;
    while (pos < data.size()) {
        // "|" is skipped between entries. Each entry runs up to the next ",".
        if (data[pos] == '|') {
            ++pos;
            continue;
        }
        const std::size_t end = data.find(',', pos);
        pairs.push_back(DecodeEntry(data.substr(pos, end - pos)));
        pos = end + 1;
    }
    return pairs;
}

// Linear probing returns either the slot that holds Form or the first empty slot after its hash.
// This needs a power-of-two table with at least one empty slot, which the sizes in Grow and the
// load check in Add keep.
std::size_t TLemmaDictionary::SlotOf(std::u16string_view Form) const {
    const std::size_t mask = FSlots.size() - 1;
    std::size_t slot = HashOf(Form) & mask;
    while (FSlots[slot] != 0 && Key(FEntries[FSlots[slot] - 1]) != Form)
        slot = (slot + 1) & mask;
    return slot;
}

void TLemmaDictionary::Grow() {
    // Starts at 64 slots and doubles, so the size stays a power of two. Every entry is placed
    // again under the new mask.
    FSlots.assign(FSlots.empty() ? 64 : FSlots.size() * 2, 0);
    for (std::size_t i = 0; i < FEntries.size(); ++i)
        FSlots[SlotOf(Key(FEntries[i]))] = static_cast<std::uint32_t>(i + 1);
}

void TLemmaDictionary::Add(std::u16string_view Form, std::u16string_view Base) {
    // Keeps the table at most half full. With 32 entries in 64 slots, adding a 33rd gives 66 > 64,
    // so the table grows to 128 first.
    if ((FEntries.size() + 1) * 2 > FSlots.size()) Grow();
    const std::size_t slot = SlotOf(Form);
    const auto valuePos = static_cast<std::uint32_t>(FText.size());
    FText.append(Base);
    // For a form already present only the value is repointed. The old base text stays in FText and
    // is no longer referenced.
    if (FSlots[slot] != 0) {
        TEntry& e = FEntries[FSlots[slot] - 1];
        e.ValuePos = valuePos;
        e.ValueLen = static_cast<std::uint32_t>(Base.size());
        return;
    }
    const auto keyPos = static_cast<std::uint32_t>(FText.size());
    FText.append(Form);
    FEntries.push_back(
        {keyPos, static_cast<std::uint32_t>(Form.size()), valuePos, static_cast<std::uint32_t>(Base.size())});
    // Slots store index + 1 so that 0 can mark an empty slot.
    FSlots[slot] = static_cast<std::uint32_t>(FEntries.size());
}

std::optional<std::u16string_view> TLemmaDictionary::Find(std::u16string_view Form) const {
    // Before the first Add the table is empty, and SlotOf's mask would wrap, so this returns
    // early.
    if (FSlots.empty()) return std::nullopt;
    const std::uint32_t idx = FSlots[SlotOf(Form)];
    if (idx == 0) return std::nullopt;
    const TEntry& e = FEntries[idx - 1];
    // The view points into FText and stays valid as long as the dictionary is not changed.
    return std::u16string_view(FText.data() + e.ValuePos, e.ValueLen);
}

TLemmaDictionary TLemmaDictionary::Build() {
    TLemmaDictionary dict;
    dict.FText.reserve(800000);
    for (const TLemmaPair& p : BuiltinLemmaPairs())
        dict.Add(p.Form, p.Base);
    // Stop words are added last, so they replace any list entry with the same form and map to the
    // empty text, which makes the lemmatizer drop them.
    for (std::u16string_view w : LemStopWords)
        dict.Add(w, u"");
    return dict;
}

const TLemmaDictionary& TLemmaDictionary::Shared() {
    // A function-local static is initialised once, even when several threads call Shared at the
    // same time.
    static const TLemmaDictionary dict = Build();
    return dict;
}

} // namespace kw
