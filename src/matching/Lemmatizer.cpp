// Reduces a text to its lemma form word by word, through the built-in English word list.
#include "matching/Lemmatizer.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_set>

#include "core/CaseFolding.h"
#include "matching/LemmaData.h"

namespace kw {

// The dictionary is read-only once built, so every lemmatizer borrows the process-wide copy
// instead of spending tens of milliseconds per worker building its own.
struct TLemmatizer::TImpl {
    const TLemmaDictionary& FData = TLemmaDictionary::Shared();
};

TLemmatizer::TLemmatizer() : FImpl(std::make_unique<TImpl>()) {}

TLemmatizer::~TLemmatizer() = default;

std::u16string TLemmatizer::Process(std::u16string_view Str) const {
    std::u16string result;
    result.reserve(Str.size() + Str.size() / 8 + 1);
    std::u16string word;
    auto flush = [&] {
        if (word.empty()) return;
        const std::optional<std::u16string_view> lemma = FImpl->FData.Find(word);
        const std::u16string_view out = lemma ? *lemma : std::u16string_view(word);
        if (!out.empty()) {
            result.append(out);
            result.push_back(u' ');
        }
        word.clear();
    };
    // Words are runs of letters, digits and "-"; everything else separates them, at the end of
    // the text too, so that "ran." still yields "run".
    for (char16_t c : Str) {
        if (c == u'-' || IsLemmaWordChar(c))
            word.push_back(LowerCaseTable[c]);
        else
            flush();
    }
    flush();
    return result;
}

namespace {

template <typename TChar> std::basic_string_view<TChar> Trim(std::basic_string_view<TChar> s) {
    auto blank = [](TChar c) { return static_cast<std::uint32_t>(c) <= 32; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool IsStopWord(std::u16string_view w) {
    for (std::u16string_view s : LemStopWords)
        if (s == w) return true;
    return false;
}

// "form:code," with code as in the built-in list: the number of trailing characters of the form
// to drop and the text to append, or "=" and the whole base when more than nine would go.
std::string EncodeEntry(std::u16string_view form, std::u16string_view base) {
    std::size_t common = 0;
    while (common < form.size() && common < base.size() && form[common] == base[common])
        ++common;
    const std::size_t strip = form.size() - common;
    std::string entry = Utf16ToUtf8(form) + ":";
    if (strip <= 9)
        entry += static_cast<char>('0' + strip) + Utf16ToUtf8(base.substr(common));
    else
        entry += "=" + Utf16ToUtf8(base);
    return entry + ",";
}

} // namespace

std::string TLemmatizer::CreateBuiltinDataText(std::string_view Utf8Lines) {
    std::string out;
    std::string line;
    std::unordered_set<std::u16string> seen;
    std::size_t pos = 0;
    while (pos < Utf8Lines.size()) {
        std::size_t end = Utf8Lines.find('\n', pos);
        if (end == std::string_view::npos) end = Utf8Lines.size();
        const std::u16string text = LowerCase(Utf8ToUtf16(Trim(Utf8Lines.substr(pos, end - pos))));
        pos = end + 1;
        // Characters that would break the encoding (",", ":", "|", "\") can never be looked up
        // anyway: the lemmatizer splits words there.
        if (text.find_first_of(u"'\"_!?\t:|\\") != std::u16string::npos ||
            text.find(u"  ") != std::u16string::npos)
            continue;
        const std::size_t comma = text.find(u',');
        if (comma == std::u16string::npos) continue;
        std::u16string base(Trim(std::u16string_view(text).substr(0, comma)));
        const std::u16string form(Trim(std::u16string_view(text).substr(comma + 1)));
        for (char16_t& c : base)
            if (c == u' ') c = u'-';
        if (base.empty() || form.empty() || base == form || IsStopWord(base) || IsStopWord(form) ||
            form.find(u',') != std::u16string::npos || !seen.insert(form).second)
            continue;
        const std::string entry = EncodeEntry(form, base);
        if (!line.empty() && line.size() + entry.size() > 92) {
            out += "    \"" + line + "\"\n";
            line.clear();
        }
        line += entry;
    }
    if (!line.empty()) out += "    \"" + line + "\"\n";
    return out;
}

bool TLemmatizer::CreateBuiltinData(const std::u16string& InputFilename) {
    const std::filesystem::path input(InputFilename);
    std::ifstream in(input, std::ios::binary);
    if (!in) return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    std::filesystem::path output = input;
    output += u".output";
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    const std::string data = CreateBuiltinDataText(text);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out.flush());
}

} // namespace kw
