// Outlook items: each property of a message is a stream named after its tag
// ("__substg1.0_0037001F", the subject as UTF-16), recipients and attachments are storages of
// their own, and an attached message is a message storage inside its attachment.
#include "extract/OutlookText.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/CaseFolding.h"
#include "extract/CfbReader.h"
#include "extract/CodePages.h"
#include "extract/ConvertTools.h"
#include "extract/LittleEndian.h"
#include "extract/RtfText.h"

namespace kw {

namespace {

using TBytes = std::span<const std::uint8_t>;

// Attached messages may carry attached messages in turn; real mail nests a few levels.
constexpr int MaxNesting = 8;

enum TPropertyId : std::uint16_t {
    piSubject = 0x0037,
    piDisplayName = 0x3001,
    piEmailAddress = 0x3003,
    piAttachFileName = 0x3704,
    piAttachLongFileName = 0x3707,
    piSmtpAddress = 0x39FE,
    piSenderName = 0x0C1A,
    piSenderEmail = 0x0C1F,
    piSenderSmtp = 0x5D01,
    piDisplayTo = 0x0E04,
    piDisplayCc = 0x0E03,
    piBody = 0x1000,
    piRtfCompressed = 0x1009,
    piMessageCodePage = 0x3FFD,
    piInternetCodePage = 0x3FDE,
};

std::u16string Hex4(std::uint32_t v) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string s;
    for (int shift = 12; shift >= 0; shift -= 4)
        s += digits[(v >> shift) & 0xF];
    return s;
}

// A message's layout as the compound file gives it: the entries inside each storage.
class TMessageFile : public TCFB {
public:
    bool Open() {
        if (!parse()) return false;
        for (const auto& e : Entries())
            FById.emplace(static_cast<std::uint32_t>(e.Id), &e);
        return FById.count(0) != 0;
    }
    const TCFBEntry* Root() const { return FById.at(0); }

    // The entries directly inside a storage: its child and that child's siblings. Each entry is
    // visited once, so a directory whose links loop still ends.
    std::vector<const TCFBEntry*> Children(const TCFBEntry& Storage) const {
        std::vector<const TCFBEntry*> out;
        std::unordered_set<std::uint32_t> seen;
        std::vector<std::uint32_t> stack{Storage.Child};
        while (!stack.empty()) {
            const std::uint32_t id = stack.back();
            stack.pop_back();
            const auto at = FById.find(id);
            if (at == FById.end() || !seen.insert(id).second) continue;
            out.push_back(at->second);
            stack.push_back(at->second->Right);
            stack.push_back(at->second->Left);
        }
        return out;
    }

    std::vector<std::uint8_t> Bytes(const TCFBEntry& E) const { return getStreamById(E.Id, false); }

private:
    std::unordered_map<std::uint32_t, const TCFBEntry*> FById;
};

// The property streams and sub-storages of one message, recipient or attachment.
class TPropertyBag {
public:
    // Recipients and attachments write their 8-bit strings in their message's code page.
    TPropertyBag(const TMessageFile& File, const TCFBEntry& Storage, std::size_t HeaderSize,
                 std::uint32_t CodePage = 0)
        : FFile(File), FChildren(File.Children(Storage)), FCodePage(CodePage) {
        // The fixed-size properties (numbers, times) sit in one stream after a header whose size
        // depends on what the storage is; the code page of 8-bit strings is among them.
        if (const TCFBEntry* fixed = Find(u"__properties_version1.0")) {
            const std::vector<std::uint8_t> b = File.Bytes(*fixed);
            std::uint32_t message = 0, internet = 0;
            for (std::size_t off = HeaderSize; off + 16 <= b.size(); off += 16) {
                const std::uint32_t tag = LeU32(b, off);
                if (tag == (std::uint32_t{piMessageCodePage} << 16 | 3)) message = LeU32(b, off + 8);
                if (tag == (std::uint32_t{piInternetCodePage} << 16 | 3)) internet = LeU32(b, off + 8);
            }
            if (message || internet) FCodePage = message ? message : internet;
        }
    }

    const std::vector<const TCFBEntry*>& Children() const { return FChildren; }
    std::uint32_t CodePage() const { return FCodePage; }

    const TCFBEntry* Find(std::u16string_view Name) const {
        for (const TCFBEntry* e : FChildren)
            if (e->Name.size() == Name.size() && LowerCase(e->Name) == LowerCase(Name)) return e;
        return nullptr;
    }

    const TCFBEntry* Property(std::uint16_t Id, std::uint16_t Type) const {
        return Find(u"__substg1.0_" + Hex4(Id) + Hex4(Type));
    }

    // A string property, stored as UTF-16 or as 8-bit text in the item's code page.
    std::u16string String(std::uint16_t Id) const {
        std::u16string s;
        if (const TCFBEntry* e = Property(Id, 0x001F)) {
            const std::vector<std::uint8_t> b = FFile.Bytes(*e);
            for (std::size_t i = 0; i + 1 < b.size(); i += 2)
                s += static_cast<char16_t>(LeU16(b, i));
        } else if (const TCFBEntry* e8 = Property(Id, 0x001E)) {
            const std::vector<std::uint8_t> b = FFile.Bytes(*e8);
            if (FCodePage == 65001) {
                s = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
            } else {
                const char16_t* high = CodePageHighHalf(static_cast<int>(FCodePage));
                for (std::uint8_t c : b)
                    s += c < 0x80 ? char16_t{c} : high ? high[c - 0x80] : TConvertTools::AnsiChar(c);
            }
        }
        while (!s.empty() && s.back() == 0)
            s.pop_back();
        return s;
    }

private:
    const TMessageFile& FFile;
    std::vector<const TCFBEntry*> FChildren;
    std::uint32_t FCodePage = 0;
};

// Line ends as CR LF, CR or LF all become LF.
std::u16string Lines(std::u16string_view S) {
    std::u16string out;
    for (std::size_t i = 0; i < S.size(); ++i) {
        if (S[i] == u'\r') {
            out += u'\n';
            if (i + 1 < S.size() && S[i + 1] == u'\n') ++i;
        } else {
            out += S[i];
        }
    }
    return out;
}

bool StartsWith(std::u16string_view Name, std::u16string_view Prefix) {
    return Name.size() >= Prefix.size() && LowerCase(Name.substr(0, Prefix.size())) == LowerCase(Prefix);
}

// "Name <address>", or whichever of the two there is. Exchange's own addresses ("/O=...") say
// nothing a reader would search for.
std::u16string Person(std::u16string Name, std::u16string Address) {
    if (Address.find(u'@') == std::u16string::npos) Address.clear();
    if (Name.empty()) return Address;
    if (Address.empty() || Address == Name) return Name;
    return Name + u" <" + Address + u">";
}

class TMessageReader {
public:
    TMessageReader(const TMessageFile& File, const TExtractBudget& Budget, TMsgContent& Out)
        : FFile(File), FBudget(Budget), FOut(Out) {}

    void Read(const TCFBEntry& Storage, std::size_t HeaderSize, int Depth) {
        if (Depth > MaxNesting) {
            Fail(esDamaged);
            return;
        }
        if (!Poll()) return;
        const TPropertyBag bag(FFile, Storage, HeaderSize);
        std::u16string& text = FOut.Text.Text;
        Line(bag.String(piSubject));
        std::u16string from = bag.String(piSenderSmtp);
        if (from.empty()) from = bag.String(piSenderEmail);
        Line(Person(bag.String(piSenderName), from));

        std::vector<const TCFBEntry*> recipients, attachments;
        for (const TCFBEntry* e : bag.Children()) {
            if (e->Type != 1) continue;
            if (StartsWith(e->Name, u"__recip_version1.0_"))
                recipients.push_back(e);
            else if (StartsWith(e->Name, u"__attach_version1.0_"))
                attachments.push_back(e);
        }
        // The directory keeps siblings in a tree ordered by name length and name, not in the
        // order they were added; their numbers ("#00000001", fixed width) give that order.
        const auto byName = [](const TCFBEntry* a, const TCFBEntry* b) { return a->Name < b->Name; };
        std::sort(recipients.begin(), recipients.end(), byName);
        std::sort(attachments.begin(), attachments.end(), byName);
        std::u16string to;
        for (const TCFBEntry* e : recipients) {
            const TPropertyBag r(FFile, *e, 8, bag.CodePage());
            std::u16string address = r.String(piSmtpAddress);
            if (address.empty()) address = r.String(piEmailAddress);
            if (const std::u16string p = Person(r.String(piDisplayName), address); !p.empty())
                to += (to.empty() ? u"" : u", ") + p;
        }
        if (to.empty()) {
            to = bag.String(piDisplayTo);
            if (const std::u16string cc = bag.String(piDisplayCc); !cc.empty())
                to += (to.empty() ? u"" : u"; ") + cc;
        }
        Line(to);

        std::u16string body = bag.String(piBody);
        if (body.empty()) {
            if (const TCFBEntry* rtf = bag.Property(piRtfCompressed, 0x0102)) {
                std::string raw;
                if (!DecompressRtf(FFile.Bytes(*rtf), raw, FBudget)) Fail(esDamaged);
                const TExtractText t =
                    RtfTextFromBytes(std::span<const std::uint8_t>(
                                         reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()),
                                     FBudget);
                body = t.Text;
                if (t.Status == esStopped || t.Status == esTimeLimit) Fail(t.Status);
            }
        }
        Line(Lines(body));

        for (const TCFBEntry* a : attachments) {
            if (!Poll()) return;
            const TPropertyBag att(FFile, *a, 8, bag.CodePage());
            std::u16string name = att.String(piAttachLongFileName);
            if (name.empty()) name = att.String(piAttachFileName);
            if (name.empty()) name = att.String(piDisplayName);
            if (!name.empty()) FOut.Attachments.push_back(std::move(name));
            if (const TCFBEntry* inner = att.Find(u"__substg1.0_3701000D"); inner && inner->Type == 1) {
                text += u'\n';
                Read(*inner, 24, Depth + 1);
            }
        }
    }

private:
    void Line(const std::u16string& S) {
        if (S.empty()) return;
        FOut.Text.Text += S;
        if (S.back() != u'\n') FOut.Text.Text += u'\n';
    }
    bool Poll() {
        if (FOut.Text.Status == esOk || FOut.Text.Status == esDamaged) {
            const TExtractStatus st = FBudget.Check();
            if (st != esOk) FOut.Text.Status = st;
        }
        return FOut.Text.Status == esOk || FOut.Text.Status == esDamaged;
    }
    void Fail(TExtractStatus S) {
        if (FOut.Text.Status == esOk || (FOut.Text.Status == esDamaged && S != esDamaged))
            FOut.Text.Status = S;
    }

    const TMessageFile& FFile;
    const TExtractBudget& FBudget;
    TMsgContent& FOut;
};

TMsgContent MessageContent(TMessageFile& File, const TExtractBudget& Budget) {
    TMsgContent r;
    if ((r.Text.Status = Budget.Check()) != esOk) return r;
    r.Text.Status = esNotThisFormat;
    if (!File.Open()) return r;
    const TCFBEntry& root = *File.Root();
    // A message has its properties stream or at least one property stream in the root storage.
    bool message = false;
    for (const TCFBEntry* e : File.Children(root))
        message = message || StartsWith(e->Name, u"__substg1.0_") || e->Name == u"__properties_version1.0";
    if (!message) return r;
    r.Text.Status = esOk;
    TMessageReader(File, Budget, r).Read(root, 32, 0);
    if (r.Text.Status == esStopped) {
        r.Text.Text.clear();
        r.Attachments.clear();
    }
    return r;
}

} // namespace

TMsgContent MsgContent(const std::u16string& Path, const TExtractBudget& Budget) {
    try {
        if (const TExtractStatus st = Budget.Check(); st != esOk) return {{{}, st}, {}};
        TMessageFile file;
        if (!file.read(Path, Budget.MaxSizeDoc())) return {{{}, esUnreadable}, {}};
        return MessageContent(file, Budget);
    } catch (...) {
        return {{{}, esUnreadable}, {}};
    }
}

// The dictionary every compressed RTF body starts from.
constexpr char RtfDictionary[] =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
    "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
    "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
static_assert(sizeof RtfDictionary - 1 == 207);

bool DecompressRtf(std::span<const std::uint8_t> In, std::string& Out, const TExtractBudget& Budget) {
    Out.clear();
    if (In.size() < 16) return false;
    const std::uint32_t compSize = LeU32(In, 0), rawSize = LeU32(In, 4), magic = LeU32(In, 8);
    // The compressed size counts the bytes after its own field.
    const std::size_t end =
        static_cast<std::size_t>(std::min<std::uint64_t>(In.size(), std::uint64_t{compSize} + 4));
    if (magic == 0x414C454D) { // "MELA": stored as it is
        const std::size_t n = std::min<std::size_t>(rawSize, In.size() - 16);
        Out.assign(reinterpret_cast<const char*>(In.data() + 16), n);
        return n == rawSize;
    }
    if (magic != 0x75465A4C) return false; // "LZFu"
    char dict[4096] = {};
    std::copy(RtfDictionary, RtfDictionary + 207, dict);
    std::size_t write = 207, pos = 16;
    for (unsigned step = 1; pos < end; ++step) {
        if (step % 8192 == 0 && Budget.Exhausted()) return false;
        const std::uint8_t control = In[pos++];
        for (int bit = 0; bit < 8; ++bit) {
            if (pos >= end) return false;
            if (!(control & (1 << bit))) {
                const char c = static_cast<char>(In[pos++]);
                Out += c;
                dict[write] = c;
                write = (write + 1) & 0xFFF;
            } else {
                if (pos + 2 > end) return false;
                const std::size_t ref = (std::size_t{In[pos]} << 8) | In[pos + 1];
                pos += 2;
                const std::size_t from = ref >> 4, len = (ref & 0xF) + 2;
                // A reference to where the next byte would be written ends the data.
                if (from == write) return Out.size() == rawSize;
                for (std::size_t k = 0; k < len; ++k) {
                    const char c = dict[(from + k) & 0xFFF];
                    Out += c;
                    dict[write] = c;
                    write = (write + 1) & 0xFFF;
                }
            }
            if (Out.size() >= rawSize) {
                Out.resize(rawSize);
                return true;
            }
        }
    }
    return false;
}

TMsgContent MsgContentFromBytes(std::span<const std::uint8_t> Bytes, const TExtractBudget& Budget) {
    try {
        TMessageFile file;
        file.load(Bytes);
        return MessageContent(file, Budget);
    } catch (...) {
        return {{{}, esDamaged}, {}};
    }
}

TExtractText MsgText(const std::u16string& Path, const TExtractBudget& Budget) {
    return MsgContent(Path, Budget).Text;
}

TExtractNames MsgAttachmentNames(const std::u16string& Path, const TExtractBudget& Budget) {
    TMsgContent c = MsgContent(Path, Budget);
    return {std::move(c.Attachments), c.Text.Status};
}

} // namespace kw
