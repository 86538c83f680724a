// Saved e-mail as text. The message is taken apart with string views over the file's bytes:
// headers unfolded, multipart bodies cut at their boundaries, parts decoded one at a time.
#include "extract/MailText.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/CaseFolding.h"
#include "extract/CodePages.h"
#include "extract/ConvertTools.h"
#include "extract/TextDecode.h"
#include "extract/ZipDocuments.h"

namespace kw {

namespace {

// Messages inside messages and multiparts inside multiparts, as deep as mail programs go.
constexpr int MaxNesting = 16;

// Only A to Z change; every other byte, UTF-8 bytes included, stays as it is.
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lower(std::string_view s) {
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), AsciiLower);
    return r;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Gives -1 for any character that is not a hexadecimal digit.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Lenient base64: characters outside the alphabet (line ends, stray blanks) are passed over and
// decoding stops at the first "=".
std::string DecodeBase64(std::string_view s) {
    std::string r;
    r.reserve(s.size() * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    // "-" and "_" count as "+" and "/", so URL-safe text decodes too.
    for (char c : s) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+' || c == '-')
            v = 62;
        else if (c == '/' || c == '_')
            v = 63;
        else if (c == '=')
            break;
        else
            continue;
        // Each character adds 6 bits, and a byte comes out once 8 are waiting. "TWE=" gives 19, 22
        // and 4, emitting 77 ("M") after 12 bits and 97 ("a") after 18, then stops at "=". Only
        // the low bits of acc are ever read.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            r += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return r;
}

// Quoted-printable; in headers (Q encoding) "_" stands for a blank.
std::string DecodeQuotedPrintable(std::string_view s, bool Header) {
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // In headers "_" becomes a blank; in bodies it is kept.
        if (c == '_' && Header) {
            r += ' ';
        } else if (c != '=') {
            r += c;
        } else if (i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            r += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else if (i + 1 < s.size() && (s[i + 1] == '\r' || s[i + 1] == '\n')) {
            // A soft line break joins two lines of the encoded text.
            ++i;
            // "=" followed by CR LF, a lone CR or a lone LF yields nothing.
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            // An "=" followed by anything else is kept as it is.
            r += c;
        }
    }
    return r;
}

// The code page of a charset name, 0 for UTF-8, -1 when unknown.
int CharsetCodePage(std::string_view Charset) {
    const std::string c = Lower(Trim(Charset));
    // An empty charset, ASCII and UTF-8 all read as UTF-8.
    if (c.empty() || c == "utf-8" || c == "utf8" || c == "us-ascii" || c == "ascii") return 0;
    // Latin-1 is read as Windows-1252, its superset, as mail programs do.
    if (c == "iso-8859-1" || c == "latin1" || c == "iso8859-1") return 1252;
    if (c.starts_with("windows-") || c.starts_with("cp")) {
        int n = 0;
        // The digits after the prefix form the number, so "windows-1251" and "cp1251" give 1251;
        // it is accepted only when CodePageHighHalf has a table for it.
        for (char d : c.substr(c.starts_with("cp") ? 2 : 8))
            n = d >= '0' && d <= '9' && n < 100000 ? n * 10 + (d - '0') : -1000000;
        return n > 0 && CodePageHighHalf(n) ? n : -1;
    }
    if (c.starts_with("iso-8859-") || c.starts_with("iso8859-")) {
        int n = 0;
        // The number follows the dash after "8859", so "iso-8859-5" and "iso8859-5" both give
        // 28595.
        for (char d : c.substr(c.find('-', 4) + 1))
            n = d >= '0' && d <= '9' && n < 100 ? n * 10 + (d - '0') : -1000;
        return n > 0 && CodePageHighHalf(28590 + n) ? 28590 + n : -1;
    }
    if (c == "koi8-r") return 20866;
    if (c == "koi8-u") return 21866;
    return -1;
}

std::u16string DecodeCharset(std::string_view Bytes, std::string_view Charset) {
    const int cp = CharsetCodePage(Charset);
    // A charset naming no known code page is read as UTF-8 when its bytes are valid UTF-8, and as
    // Windows-1252 otherwise.
    if (cp == 0 || (cp < 0 && IsValidUtf8(Bytes))) return DecodeUtf8(Bytes);
    const char16_t* high = CodePageHighHalf(cp > 0 ? cp : 1252);
    std::u16string r;
    r.reserve(Bytes.size());
    for (char ch : Bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes below 0x80 are taken as ASCII, and the rest go through the code page's table.
        r += b < 0x80 ? static_cast<char16_t>(b) : high[b - 0x80];
    }
    return r;
}

} // namespace

// Encoded words are decoded where they stand, and the plain text around them is read as UTF-8
// through the empty charset.
std::u16string DecodeHeaderText(std::string_view Raw) {
    std::u16string r;
    size_t i = 0;
    bool lastWasEncoded = false;
    while (i < Raw.size()) {
        const size_t start = Raw.find("=?", i);
        std::optional<std::u16string> decoded;
        size_t end = std::string_view::npos;
        if (start != std::string_view::npos) {
            // =?charset?B|Q?text?=
            const size_t q1 = Raw.find('?', start + 2);
            const size_t q2 = q1 == std::string_view::npos ? q1 : Raw.find('?', q1 + 1);
            const size_t close = q2 == std::string_view::npos ? q2 : Raw.find("?=", q2 + 1);
            // Needs a closing "?=" and exactly one letter between the first two "?"; otherwise, or
            // with an encoding other than B or Q, decoded stays empty.
            if (close != std::string_view::npos && q2 == q1 + 2) {
                std::string_view charset = Raw.substr(start + 2, q1 - start - 2);
                charset = charset.substr(0, charset.find('*')); // a language tag after "*"
                const char enc = AsciiLower(Raw[q1 + 1]);
                const std::string_view text = Raw.substr(q2 + 1, close - q2 - 1);
                if (enc == 'b' || enc == 'q') {
                    const std::string bytes =
                        enc == 'b' ? DecodeBase64(text) : DecodeQuotedPrintable(text, true);
                    decoded = DecodeCharset(bytes, charset);
                    end = close + 2;
                }
            }
        }
        // When no decodable word is found, everything from i on is plain text and the loop ends,
        // so a malformed "=?" leaves the rest undecoded.
        const size_t plainEnd = decoded ? start : Raw.size();
        const std::string_view plain = Raw.substr(i, plainEnd - i);
        // Blanks between two encoded words belong to neither.
        const bool onlyBlanks = Trim(plain).empty();
        // "=?utf-8?Q?a?= =?utf-8?Q?b?=" gives "ab"; text before the first word, and non-blank text
        // between words, is kept.
        if (!(lastWasEncoded && decoded && onlyBlanks)) r += DecodeCharset(plain, "");
        if (!decoded) break;
        r += *decoded;
        lastWasEncoded = true;
        i = end;
    }
    // Folded header lines leave line ends and tabs behind.
    for (char16_t& c : r)
        if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
    return r;
}

namespace {

struct THeaders {
    std::vector<std::pair<std::string, std::string_view>> Fields; // lower-case name, raw value
    std::string_view Body;
    // Becomes true once a line has been read as a field; EmlTextFromBytes uses it to recognise
    // mail.
    bool Valid = false;

    // The first field of that name; the value keeps its folded line ends.
    std::string_view Get(std::string_view Name) const {
        // Name must be lower case, since ParseHeaders stores names lowered.
        for (const auto& [n, v] : Fields)
            if (n == Name) return v;
        return {};
    }
};

// Header block up to the first empty line. Continuation lines start with a blank and belong to
// the field above.
THeaders ParseHeaders(std::string_view Part) {
    THeaders h;
    size_t pos = 0;
    while (pos < Part.size()) {
        size_t eol = Part.find('\n', pos);
        if (eol == std::string_view::npos) eol = Part.size();
        std::string_view line = Part.substr(pos, eol - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The start of the following line, or the end of Part when this line is the last.
        const size_t next = std::min(eol + 1, Part.size());
        if (line.empty()) {
            h.Body = Part.substr(next);
            return h;
        }
        if ((line[0] == ' ' || line[0] == '\t') && !h.Fields.empty()) {
            auto& v = h.Fields.back().second;
            // All views point into Part, so the value is widened to end with this line, keeping
            // the line ends in between.
            v = std::string_view(v.data(), static_cast<size_t>(Part.data() + pos + line.size() - v.data()));
        } else {
            const size_t colon = line.find(':');
            // A field name is non-empty and holds no blanks, control characters or bytes from 127
            // up; a continuation line before any field also fails here.
            bool name = colon != std::string_view::npos && colon > 0;
            for (size_t k = 0; name && k < colon; ++k)
                name = line[k] > ' ' && line[k] < 127;
            if (!name) {
                // Not a header line: the headers ended without the empty line.
                h.Body = Part.substr(pos);
                return h;
            }
            h.Valid = true;
            // Names are lowered so Get can match them, and values are trimmed.
            h.Fields.emplace_back(Lower(line.substr(0, colon)), Trim(line.substr(colon + 1)));
        }
        pos = next;
    }
    // The text ended inside the headers, so Body stays empty.
    return h;
}

// A parameter of a structured field ("boundary", "charset"), quotes removed; empty when absent.
std::string_view Parameter(std::string_view Field, std::string_view Name) {
    // Lower keeps the length, so offsets found in the lowered copy also index Field; Name must be
    // lower case.
    const std::string lower = Lower(Field);
    size_t at = 0;
    while ((at = lower.find(Name, at)) != std::string::npos) {
        const size_t after = at + Name.size();
        // The match must follow ";" or a blank, so "boundary" is not found inside a longer
        // parameter name.
        const bool starts = at > 0 && (lower[at - 1] == ';' || lower[at - 1] == ' ' ||
                                       lower[at - 1] == '\t' || lower[at - 1] == '\n');
        at = after;
        size_t i = after;
        while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t'))
            ++i;
        // When the name is not followed by "=", the search resumes after this match.
        if (!starts || i >= lower.size() || lower[i] != '=') continue;
        ++i;
        while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t'))
            ++i;
        // A quoted value runs to the next quote, or to the end when the quote is never closed.
        if (i < Field.size() && Field[i] == '"') {
            const size_t close = Field.find('"', i + 1);
            return Field.substr(i + 1, (close == std::string_view::npos ? Field.size() : close) - i - 1);
        }
        // An unquoted value ends at ";", a blank or a line end.
        size_t end = i;
        while (end < Field.size() && Field[end] != ';' && Field[end] != ' ' && Field[end] != '\t' &&
               Field[end] != '\r' && Field[end] != '\n')
            ++end;
        return Field.substr(i, end - i);
    }
    return {};
}

// The part of an HTML mail a reader sees: what follows <body>, without style sheets and scripts,
// whose text would otherwise be searched as if it were the message's.
std::u16string HtmlBody(std::u16string_view Html) {
    const std::u16string lower = LowerCase(Html);
    // Without a <body tag, the whole document is used.
    size_t from = lower.find(u"<body");
    if (from == std::u16string::npos) from = 0;
    std::u16string r;
    r.reserve(Html.size() - from);
    while (from < Html.size()) {
        size_t cut = std::u16string::npos, resume = Html.size();
        // Finds the earliest <style or <script and where its closing tag begins; a block that is
        // never closed cuts off the rest.
        for (std::u16string_view tag : {std::u16string_view(u"style"), std::u16string_view(u"script")}) {
            const size_t open = lower.find(u"<" + std::u16string(tag), from);
            // A later opening tag, or one not found (npos), cannot replace an earlier one.
            if (open >= cut) continue;
            cut = open;
            const size_t close = lower.find(u"</" + std::u16string(tag), open);
            resume = close == std::u16string::npos ? Html.size() : close;
        }
        r += Html.substr(from, (cut == std::u16string::npos ? Html.size() : cut) - from);
        if (cut == std::u16string::npos) break;
        // Keep the closing tag itself, so that the text on both sides stays apart.
        r += u"<br>";
        const size_t gt = lower.find(u'>', resume);
        // Reading resumes after the closing tag's ">", so "a<style>x</style>b" gives "a<br>b".
        from = gt == std::u16string::npos ? Html.size() : gt + 1;
    }
    return r;
}

class TMailReader {
public:
    explicit TMailReader(const TExtractBudget& Budget) : FBudget(Budget) {}

    void Message(std::string_view Bytes, int Depth);
    std::u16string Text;
    // esDamaged lets reading go on; any other status besides esOk ends all further work.
    TExtractStatus Status = esOk;

private:
    void Entity(const THeaders& Headers, int Depth, bool DefaultRfc822);
    void Multipart(std::string_view Body, std::string_view Boundary, int Depth, bool Digest);
    // Once a status other than esOk or esDamaged is set, it stays, and every later call returns
    // false.
    bool Go() {
        if (Status == esOk || Status == esDamaged) {
            if (const TExtractStatus st = FBudget.Check(); st != esOk) Status = st;
            // Output longer than MaxSizeDoc characters gives esTooLarge.
            if (Text.size() > FBudget.MaxSizeDoc()) Status = esTooLarge;
        }
        return Status == esOk || Status == esDamaged;
    }
    void Line(std::u16string_view s) {
        Text += s;
        Text += u'\n';
    }

    const TExtractBudget& FBudget;
};

void TMailReader::Message(std::string_view Bytes, int Depth) {
    const THeaders h = ParseHeaders(Bytes);
    // Only these five fields are read, in this order, each decoded onto a line of its own; a
    // missing or empty one is skipped.
    for (const char* name : {"subject", "from", "to", "cc", "date"}) {
        const std::string_view v = h.Get(name);
        if (!v.empty()) Line(DecodeHeaderText(v));
    }
    Entity(h, Depth, false);
}

void TMailReader::Entity(const THeaders& h, int Depth, bool DefaultRfc822) {
    if (!Go()) return;
    // Past 16 levels this branch is dropped and the message is marked damaged, but sibling parts
    // are still read.
    if (Depth > MaxNesting) {
        Status = esDamaged;
        return;
    }
    const std::string_view contentType = h.Get("content-type");
    // The media type is what precedes the first ";", trimmed and lowered.
    std::string type = Lower(Trim(contentType.substr(0, contentType.find(';'))));
    // With no Content-Type, a part of a multipart/digest is taken as a message and any other part
    // as plain text.
    if (type.empty()) type = DefaultRfc822 ? "message/rfc822" : "text/plain";
    if (type.starts_with("multipart/")) {
        const std::string_view boundary = Parameter(contentType, "boundary");
        // A multipart without a boundary cannot be cut, so it gives esDamaged and its content is
        // skipped.
        if (boundary.empty()) {
            Status = esDamaged;
            return;
        }
        Multipart(h.Body, boundary, Depth + 1, type == "multipart/digest");
        return;
    }
    if (type == "message/rfc822" || type == "message/global") {
        // A line end parts the enclosed message's header lines from the text before them.
        Text += u'\n';
        Message(h.Body, Depth + 1);
        return;
    }
    const bool html = type == "text/html";
    if (type != "text/plain" && !html) return; // pictures, documents and other attachments
    const std::string encoding = Lower(Trim(h.Get("content-transfer-encoding")));
    std::string bytes;
    // Other transfer encodings, or none, take the body as it stands.
    if (encoding == "base64")
        bytes = DecodeBase64(h.Body);
    else if (encoding == "quoted-printable")
        bytes = DecodeQuotedPrintable(h.Body, false);
    else
        bytes.assign(h.Body);
    // A missing charset parameter reads as UTF-8.
    std::u16string text = DecodeCharset(bytes, Parameter(contentType, "charset"));
    // HtmlBody first drops styles and scripts, and then StripTags removes the markup.
    if (html) text = StripTags(HtmlBody(text), FBudget);
    if (!text.empty()) Line(text);
}

void TMailReader::Multipart(std::string_view Body, std::string_view Boundary, int Depth, bool Digest) {
    const std::string delimiter = "--" + std::string(Boundary);
    // Each part runs from the line after one delimiter line to the line end before the next.
    auto findDelimiter = [&](size_t from) {
        size_t at = from;
        while ((at = Body.find(delimiter, at)) != std::string_view::npos) {
            if (at == 0 || Body[at - 1] == '\n') return at;
            at += delimiter.size();
        }
        return std::string_view::npos;
    };
    size_t at = findDelimiter(0);
    // Without even one delimiter there are no parts; text before the first delimiter is never
    // read.
    if (at == std::string_view::npos) {
        Status = esDamaged;
        return;
    }
    while (Go()) {
        size_t partStart = at + delimiter.size();
        // "--" right after the boundary closes the multipart, and anything after it is ignored.
        if (Body.substr(partStart, 2) == "--") return; // the closing delimiter
        // The rest of the delimiter line is skipped; a delimiter with no line end after it breaks
        // off as damaged.
        partStart = Body.find('\n', partStart);
        if (partStart == std::string_view::npos) break;
        ++partStart;
        const size_t next = findDelimiter(partStart);
        std::string_view part =
            Body.substr(partStart, (next == std::string_view::npos ? Body.size() : next) - partStart);
        if (next != std::string_view::npos) {
            // The line end before the delimiter belongs to the delimiter.
            if (!part.empty() && part.back() == '\n') part.remove_suffix(1);
            if (!part.empty() && part.back() == '\r') part.remove_suffix(1);
        }
        // Depth was raised on entering Multipart, so all parts share one level; in a digest, parts
        // without a Content-Type are read as messages.
        Entity(ParseHeaders(part), Depth, Digest);
        // The last part ran to the body's end without a closing delimiter.
        if (next == std::string_view::npos) break;
        at = next;
    }
    // Ran out of body before the closing delimiter.
    if (Status == esOk) Status = esDamaged;
}

} // namespace

TExtractText EmlTextFromBytes(std::span<const std::uint8_t> Bytes, const TExtractBudget& Budget) {
    try {
        if (const TExtractStatus st = Budget.Check(); st != esOk) return {{}, st};
        // The message is read through a view over the caller's bytes.
        std::string_view s(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
        // A message saved from a mailbox file may keep the mailbox's "From " separator line.
        if (s.starts_with("From ")) s.remove_prefix(std::min(s.size(), s.find('\n') + 1));
        // Bytes with no header field at all are not taken as mail.
        if (!ParseHeaders(s).Valid) return {{}, esNotThisFormat};
        TMailReader reader(Budget);
        reader.Message(s, 0);
        // A stopped search reports no partial text; other statuses keep the text read so far.
        if (reader.Status == esStopped) return {{}, esStopped};
        return {std::move(reader.Text), reader.Status};
    } catch (...) {
        return {{}, esUnreadable};
    }
}

TExtractText EmlText(const std::u16string& Path, const TExtractBudget& Budget) {
    try {
        if (const TExtractStatus st = Budget.Check(); st != esOk) return {{}, st};
        std::vector<std::uint8_t> bytes;
        // At most MaxSizeDoc bytes are read, and a file that cannot be read gives esUnreadable.
        if (!TConvertTools::ReadFileBytes(Path, Budget.MaxSizeDoc(), bytes)) return {{}, esUnreadable};
        return EmlTextFromBytes(bytes, Budget);
    } catch (...) {
        return {{}, esUnreadable};
    }
}

} // namespace kw
