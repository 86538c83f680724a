// PowerPoint 97-2003 text: the "Current User" stream points at the last edit, whose persist
// directory (and those of the edits before it) says where the document and each slide live in
// the "PowerPoint Document" stream. Saves that append to the file leave older copies of slides
// behind; going through the directory reads only the current ones. When it cannot be followed,
// every text atom of the record tree is read in stream order instead.
#include "extract/PowerPointText.h"

#include <unordered_map>
#include <unordered_set>

#include "extract/CfbReader.h"
#include "extract/LittleEndian.h"

namespace kw {

namespace {

enum TRecordType : std::uint16_t {
    rtDocument = 0x03E8,
    rtSlide = 0x03EE,
    rtSlideAtom = 0x03EF,
    rtNotes = 0x03F0,
    rtSlidePersistAtom = 0x03F3,
    rtMainMaster = 0x03F8,
    rtHandout = 0x0FC9,
    rtTextCharsAtom = 0x0FA0,
    rtTextBytesAtom = 0x0FA8,
    rtSlideListWithText = 0x0FF0,
    rtUserEditAtom = 0x0FF5,
    rtPersistDirectoryAtom = 0x1772,
};

constexpr std::uint32_t EncryptedToken = 0xF3D1C4DF;
// Records between two budget polls.
constexpr unsigned PollEvery = 1024;
// Containers nest a few levels deep in real files (slide, drawing, group, shape, text box).
constexpr int MaxDepth = 32;

using TBytes = std::span<const std::uint8_t>;

struct TRecord {
    std::uint16_t Instance = 0;
    std::uint16_t Type = 0;
    bool Container = false;
    TBytes Data; // clipped to what the stream holds
};

// The record at Offset; false when not even its header fits.
bool RecordAt(TBytes Stream, std::uint64_t Offset, TRecord& R) {
    if (Offset > Stream.size() || Stream.size() - Offset < 8) return false;
    const std::uint16_t verInst = LeU16(Stream, Offset);
    R.Instance = verInst >> 4;
    R.Container = (verInst & 0xF) == 0xF;
    R.Type = LeU16(Stream, Offset + 2);
    const std::uint64_t len = std::min<std::uint64_t>(LeU32(Stream, Offset + 4), Stream.size() - Offset - 8);
    R.Data = Stream.subspan(static_cast<std::size_t>(Offset + 8), static_cast<std::size_t>(len));
    return true;
}

// The records directly inside a container's data, in order.
template <class F> void ForEachChild(TBytes Data, F&& Visit) {
    std::uint64_t off = 0;
    TRecord r;
    while (RecordAt(Data, off, r)) {
        if (!Visit(r)) return;
        off += 8 + r.Data.size();
    }
}

class TPresentationReader {
public:
    TPresentationReader(TBytes Stream, const TExtractBudget& Budget, std::u16string& Out,
                        std::vector<TTextUnit>* Slides = nullptr)
        : FStream(Stream), FBudget(Budget), FOut(Out), FSlides(Slides) {}

    TExtractStatus Status() const { return FStatus; }

    // The slides through the persist directory; false when it does not lead to a document.
    bool ReadBySlides(TBytes CurrentUser) {
        if (CurrentUser.size() < 20) return false;
        if (!ReadPersistDirectory(LeU32(CurrentUser, 16))) return false;
        TRecord doc;
        if (!Persisted(FDocRef, rtDocument, doc)) return false;
        std::vector<std::pair<std::uint32_t, std::vector<TRecord>>> slides; // persist id, texts
        std::unordered_map<std::uint32_t, std::uint32_t> notes;             // slide id -> persist id
        ForEachChild(doc.Data, [&](const TRecord& list) {
            if (list.Type != rtSlideListWithText) return true;
            ForEachChild(list.Data, [&](const TRecord& r) {
                if (r.Type == rtSlidePersistAtom) {
                    if (list.Instance == 2)
                        notes.emplace(LeU32(r.Data, 12), LeU32(r.Data, 0));
                    else if (list.Instance == 0)
                        slides.push_back({LeU32(r.Data, 0), {}});
                } else if (list.Instance == 0 && !slides.empty() && IsText(r)) {
                    slides.back().second.push_back(r);
                }
                return true;
            });
            return true;
        });
        if (slides.empty()) return false;
        for (const auto& [ref, texts] : slides) {
            if (!Poll()) break;
            // A hit's place: the slide, numbered in the list's order.
            if (FSlides)
                FSlides->push_back(
                    {FOut.size(), hpSlide, static_cast<std::uint32_t>(FSlides->size() + 1), {}});
            for (const TRecord& t : texts)
                AppendText(t.Data, t.Type);
            TRecord slide;
            if (!Persisted(ref, rtSlide, slide)) continue;
            std::uint32_t notesId = 0;
            ForEachChild(slide.Data, [&](const TRecord& r) {
                if (r.Type == rtSlideAtom) notesId = LeU32(r.Data, 16);
                return true;
            });
            ScanTree(slide.Data, 0, false);
            TRecord note;
            if (auto n = notes.find(notesId);
                notesId != 0 && n != notes.end() && Persisted(n->second, rtNotes, note))
                ScanTree(note.Data, 0, false);
        }
        return true;
    }

    // Every text atom of the stream in order, leaving out the masters' and the handout's
    // placeholder prompts.
    void ReadByScan() { ScanTree(FStream, 0, true); }

private:
    bool Poll() {
        if (FStatus == esOk && ++FSteps % PollEvery == 0) FStatus = FBudget.Check();
        return FStatus == esOk;
    }

    static bool IsText(const TRecord& R) { return R.Type == rtTextCharsAtom || R.Type == rtTextBytesAtom; }

    void AppendText(TBytes Data, std::uint16_t Type) {
        std::u16string line;
        if (Type == rtTextBytesAtom) {
            // Unicode characters below 100 hex with their high byte left out.
            for (std::uint8_t b : Data)
                line += static_cast<char16_t>(b);
        } else {
            for (std::size_t i = 0; i + 1 < Data.size(); i += 2)
                line += static_cast<char16_t>(LeU16(Data, i));
        }
        for (char16_t& c : line)
            if (c == u'\r' || c == 0x0B) c = u'\n';
        FOut += line;
        FOut += u'\n';
    }

    void ScanTree(TBytes Data, int Depth, bool SkipMasters) {
        if (Depth > MaxDepth) return;
        ForEachChild(Data, [&](const TRecord& r) {
            if (!Poll()) return false;
            if (r.Container) {
                if (!(SkipMasters && (r.Type == rtMainMaster || r.Type == rtHandout)))
                    ScanTree(r.Data, Depth + 1, SkipMasters);
            } else if (IsText(r)) {
                AppendText(r.Data, r.Type);
            }
            return true;
        });
    }

    // Follows the chain of edits from the newest; an id keeps the offset its newest edit gave.
    bool ReadPersistDirectory(std::uint32_t Offset) {
        std::unordered_set<std::uint32_t> seen;
        bool first = true;
        while (seen.insert(Offset).second) {
            TRecord edit;
            if (!RecordAt(FStream, Offset, edit) || edit.Type != rtUserEditAtom || edit.Data.size() < 20)
                break;
            if (first) FDocRef = LeU32(edit.Data, 16);
            first = false;
            TRecord dir;
            if (RecordAt(FStream, LeU32(edit.Data, 12), dir) && dir.Type == rtPersistDirectoryAtom) {
                std::size_t i = 0;
                while (i + 4 <= dir.Data.size()) {
                    const std::uint32_t head = LeU32(dir.Data, i);
                    i += 4;
                    const std::uint32_t id = head & 0xFFFFF, count = head >> 20;
                    for (std::uint32_t k = 0; k < count && i + 4 <= dir.Data.size(); ++k, i += 4)
                        FPersist.emplace(id + k, LeU32(dir.Data, i));
                }
            }
            const std::uint32_t previous = LeU32(edit.Data, 8);
            if (previous == 0) break;
            Offset = previous;
        }
        return !first;
    }

    bool Persisted(std::uint32_t Ref, std::uint16_t Type, TRecord& R) const {
        const auto at = FPersist.find(Ref);
        return at != FPersist.end() && RecordAt(FStream, at->second, R) && R.Type == Type && R.Container;
    }

    TBytes FStream;
    const TExtractBudget& FBudget;
    std::u16string& FOut;
    std::vector<TTextUnit>* FSlides; // where each slide starts, when asked
    TExtractStatus FStatus = esOk;
    unsigned FSteps = 0;
    std::unordered_map<std::uint32_t, std::uint32_t> FPersist;
    std::uint32_t FDocRef = 0;
};

const TCFBEntry* Stream(const TCFB& File, std::u16string_view Name) {
    for (const auto& e : File.Entries())
        if (e.Type == 2 && e.Name == Name) return &e;
    return nullptr;
}

TExtractText PresentationText(TCFB& File, const TExtractBudget& Budget) {
    TExtractText r;
    if ((r.Status = Budget.Check()) != esOk) return r;
    r.Status = esNotThisFormat;
    if (!File.parse()) return r;
    const TCFBEntry* main = Stream(File, u"PowerPoint Document");
    if (!main) return r;
    std::vector<std::uint8_t> user;
    if (const TCFBEntry* cu = Stream(File, u"Current User")) user = File.getStreamById(cu->Id, false);
    if (LeU32(user, 12) == EncryptedToken) {
        r.Status = esEncrypted;
        return r;
    }
    const std::vector<std::uint8_t> stream = File.getStreamById(main->Id, false);
    TPresentationReader reader(stream, Budget, r.Text, &r.Units);
    r.Status = esOk;
    if (!reader.ReadBySlides(user)) {
        r.Text.clear();
        r.Units.clear();
        TPresentationReader scan(stream, Budget, r.Text);
        scan.ReadByScan();
        r.Status = scan.Status() != esOk ? scan.Status() : esDamaged;
    } else {
        r.Status = reader.Status();
    }
    if (r.Status == esStopped) r.Text.clear();
    return r;
}

} // namespace

TExtractText PptTextFromBytes(std::span<const std::uint8_t> Bytes, const TExtractBudget& Budget) {
    try {
        TCFB file;
        file.load(Bytes);
        return PresentationText(file, Budget);
    } catch (...) {
        return {{}, esDamaged};
    }
}

TExtractText PptText(const std::u16string& Path, const TExtractBudget& Budget) {
    try {
        if (const TExtractStatus st = Budget.Check(); st != esOk) return {{}, st};
        TCFB file;
        if (!file.read(Path, Budget.MaxSizeDoc())) return {{}, esUnreadable};
        return PresentationText(file, Budget);
    } catch (...) {
        return {{}, esUnreadable};
    }
}

} // namespace kw
