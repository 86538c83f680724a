// Excel 97-2003 workbooks as text, record by record through the workbook stream: the globals for
// the sheet names, the code page and the shared-string table, then each sheet's cells.
#include "extract/ExcelText.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "extract/CfbReader.h"
#include "extract/CodePages.h"
#include "extract/LittleEndian.h"

namespace kw {

namespace {

// Records between two budget polls; a record is cheap, a poll reads the clock.
constexpr unsigned PollEvery = 4096;

// Record types the reader acts on, as the first two bytes of each record header give them; Global
// and Cell pass over every other type.
enum TRecordType : std::uint16_t {
    rtFormula = 0x0006,
    rtEof = 0x000A,
    rtFilePass = 0x002F,
    rtContinue = 0x003C,
    rtCodePage = 0x0042,
    rtBoundSheet = 0x0085,
    rtMulRk = 0x00BD,
    rtRString = 0x00D6,
    rtSst = 0x00FC,
    rtLabelSst = 0x00FD,
    rtNumber = 0x0203,
    rtLabel = 0x0204,
    rtBoolErr = 0x0205,
    rtString = 0x0207,
    rtRk = 0x027E,
    rtBof = 0x0809,
};

using TBytes = std::span<const std::uint8_t>;

// A record's data followed by the data of the CONTINUE records after it, read as one sequence.
// A character array split across records starts again, in the next record, with a byte whose
// lowest bit says whether its characters are 8 or 16 bits wide from there on.
class TContinued {
public:
    // Parts[0] is the record's own data and each later part holds the data of one following
    // CONTINUE record. The spans point into the workbook stream, which must outlive this object.
    explicit TContinued(std::vector<TBytes> Parts) : FParts(std::move(Parts)) {}
    // Settle runs first, so a finished part followed only by empty parts already counts as the
    // end.
    bool AtEnd() {
        Settle();
        return FPart >= FParts.size();
    }
    // Crosses into the next part without reading a flags byte, so a number split between two
    // records is read as if it were contiguous.
    bool Byte(std::uint8_t& B) {
        Settle();
        if (FPart >= FParts.size()) return false;
        B = FParts[FPart][FOff++];
        return true;
    }
    // Little-endian, with Bytes at most 4: bytes 34 12 with Bytes 2 give 0x1234. On false, V holds
    // only the bytes read before the data ended.
    bool Number(std::uint32_t& V, int Bytes) {
        V = 0;
        for (int i = 0; i < Bytes; ++i) {
            std::uint8_t b = 0;
            if (!Byte(b)) return false;
            V |= std::uint32_t{b} << (8 * i);
        }
        return true;
    }
    // The count is 64-bit because a rich string's run and extension sizes together can pass 32
    // bits.
    bool Skip(std::uint64_t N) {
        while (N > 0) {
            Settle();
            if (FPart >= FParts.size()) return false;
            const std::uint64_t n = std::min<std::uint64_t>(N, FParts[FPart].size() - FOff);
            FOff += static_cast<std::size_t>(n);
            N -= n;
        }
        return true;
    }
    // Count characters, 16 bits wide when High, to Out; false when the data ends first.
    bool Chars(std::uint32_t Count, bool High, const char16_t* HighHalf, std::u16string& Out) {
        for (std::uint32_t i = 0; i < Count; ++i) {
            // This test runs before every character, the first one included. When the current part
            // is used up and another follows, that part's first byte is a flags byte, and its
            // lowest bit replaces High for the rest of the string.
            if (FPart < FParts.size() && FOff >= FParts[FPart].size()) {
                ++FPart;
                FOff = 0;
                std::uint8_t flags = 0;
                if (!Byte(flags)) return false;
                High = flags & 1;
            }
            std::uint32_t c = 0;
            if (!Number(c, High ? 2 : 1)) return false;
            // Only 8-bit characters are mapped, and only when there is a table: byte 0xE9 becomes
            // HighHalf[0x69]. Without a table, a byte keeps its own value as the character.
            if (!High && c >= 0x80 && HighHalf) c = HighHalf[c - 0x80];
            Out += static_cast<char16_t>(c);
        }
        return true;
    }

private:
    // Afterwards FOff lies inside FParts[FPart] whenever FPart is in range, which Byte's unchecked
    // index relies on.
    void Settle() {
        while (FPart < FParts.size() && FOff >= FParts[FPart].size()) {
            ++FPart;
            FOff = 0;
        }
    }
    std::vector<TBytes> FParts;
    std::size_t FPart = 0, FOff = 0;
};

// One non-empty cell of the sheet being read; cells are collected in arrival order and sorted when
// the sheet ends.
struct TCell {
    std::uint16_t Row, Col;
    std::u16string Text;
};

// Position is the stream offset that the BOUNDSHEET record gives for the sheet's BOF; Used marks a
// name already given to a sheet, so no name is given twice.
struct TSheetName {
    std::uint32_t Position;
    std::u16string Name;
    bool Used = false;
};

// std::to_chars without a precision writes the shortest text that reads back to the same double,
// so 1.5 gives "1.5" and 1e21 gives "1e+21".
std::u16string NumberText(double V) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, V);
    return std::u16string(buf, r.ptr);
}

// With bit 1 set, the upper 30 bits are a signed integer, shifted down with its sign kept.
// Otherwise they are the top 32 bits of a double whose low bits are zero. Bit 0 divides by 100, so
// Rk 0x1F gives 7 / 100 = 0.07.
double RkValue(std::uint32_t Rk) {
    double v;
    if (Rk & 2) {
        v = static_cast<double>(static_cast<std::int32_t>(Rk) >> 2);
    } else {
        const std::uint64_t bits = std::uint64_t{Rk & 0xFFFFFFFCu} << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (Rk & 1) ? v / 100 : v;
}

// Carries state from record to record: the code page table and sheet names from the globals, the
// shared strings, the current sheet's cells and name, and a formula waiting for its STRING record.
class TWorkbookReader {
public:
    TWorkbookReader(TBytes Stream, const TExtractBudget& Budget) : FStream(Stream), FBudget(Budget) {}

    TExtractText Read() {
        TExtractText r;
        r.Status = esNotThisFormat;
        // LeU16 reads zero from a short stream, so testing the type before the size cannot read
        // past the end.
        if (LeU16(FStream, 0) != rtBof || FStream.size() < 8) return r;
        // The version field of the first BOF: 0x0600 selects BIFF8 reading, and any other value
        // selects 8-bit code-page text.
        FBiff8 = LeU16(FStream, 4) == 0x0600;
        r.Status = esOk;
        std::size_t pos = 0;
        int depth = 0;
        bool globals = true;
        // Each record is a 4-byte header (type, then data length) followed by its data. Because
        // step starts at 1, the first budget poll falls on record 4096.
        for (unsigned step = 1; pos + 4 <= FStream.size(); ++step) {
            if (step % PollEvery == 0 && (r.Status = FBudget.Check()) != esOk) break;
            const std::uint16_t type = LeU16(FStream, pos);
            const std::size_t len = LeU16(FStream, pos + 2);
            const std::size_t at = pos;
            pos += 4;
            // A length running past the stream gives esDamaged; the text read so far is kept.
            if (len > FStream.size() - pos) {
                r.Status = esDamaged;
                break;
            }
            std::vector<TBytes> parts{FStream.subspan(pos, len)};
            pos += len;
            // Only CONTINUE records whose length fits are joined. One that does not fit is read
            // next as a record of its own, and its overlong length then ends the loop as
            // esDamaged.
            while (pos + 4 <= FStream.size() && LeU16(FStream, pos) == rtContinue &&
                   LeU16(FStream, pos + 2) <= FStream.size() - pos - 4) {
                parts.push_back(FStream.subspan(pos + 4, LeU16(FStream, pos + 2)));
                pos += 4 + LeU16(FStream, pos + 2);
            }
            // depth counts open BOF/EOF pairs. The first BOF opens the globals without starting a
            // sheet, and each later top-level BOF starts a sheet, passing its own offset for name
            // matching. A nested BOF only raises depth, and records above depth 1 are passed over.
            if (type == rtBof) {
                if (depth++ == 0 && !globals) StartSheet(at);
                continue;
            }
            if (type == rtEof) {
                // An EOF that closes the top level ends the globals the first time and a sheet
                // each later time; an EOF at depth 0 is ignored.
                if (depth > 0 && --depth == 0) {
                    if (!globals) EndSheet(r);
                    globals = false;
                }
                continue;
            }
            if (globals) {
                // A FILEPASS in the globals gives esEncrypted with no text at all.
                if (type == rtFilePass) {
                    r.Text.clear();
                    r.Status = esEncrypted;
                    return r;
                }
                Global(type, parts);
            } else if (depth == 1) {
                Cell(type, parts);
            }
        }
        // The stream ended inside a sheet, so its cells are still written out.
        if (depth > 0 && !globals) EndSheet(r);
        // A stopped search reports no partial text.
        if (r.Status == esStopped) r.Text.clear();
        return r;
    }

private:
    void Global(std::uint16_t Type, const std::vector<TBytes>& Parts) {
        const TBytes d = Parts[0];
        if (Type == rtCodePage) {
            // If the lookup gives a null table, Chars keeps 8-bit characters as their byte values.
            const std::uint16_t cp = LeU16(d, 0);
            // Excel writes 8001 hex for Windows-1252 and 8000 hex for Mac Roman.
            FHighHalf = CodePageHighHalf(cp == 0x8000 ? 10000 : cp == 0x8001 ? 1252 : cp);
        } else if (Type == rtBoundSheet) {
            TContinued c(Parts);
            std::uint32_t pos = 0, skip = 0, cch = 0;
            // Reads a 4-byte BOF offset, then two bytes not used here, then the name's 1-byte
            // length; a name whose data ends early is dropped.
            if (!c.Number(pos, 4) || !c.Number(skip, 2) || !c.Number(cch, 1)) return;
            TSheetName s{pos, {}};
            if (ReadChars(c, cch, s.Name)) FSheets.push_back(std::move(s));
        } else if (Type == rtSst) {
            ReadSharedStrings(Parts);
        }
    }

    // A string's characters: in BIFF8 a flags byte says whether they are 16 bits wide (or carry
    // formatting runs, when Rich); in BIFF5 they are bytes of the workbook's code page.
    bool ReadChars(TContinued& C, std::uint32_t Count, std::u16string& Out) {
        // BIFF5 strings have no flags byte; their characters are always single code-page bytes.
        if (!FBiff8) return C.Chars(Count, false, FHighHalf, Out);
        std::uint8_t flags = 0;
        if (!C.Byte(flags)) return false;
        // Rich text and East Asian phonetic data sit between the length and the characters'
        // end; their sizes come first.
        std::uint32_t runs = 0, ext = 0;
        // When both flags are set, the 2-byte run count comes before the 4-byte extension size.
        if ((flags & 8) && !C.Number(runs, 2)) return false;
        if ((flags & 4) && !C.Number(ext, 4)) return false;
        if (!C.Chars(Count, flags & 1, nullptr, Out)) return false;
        // Each run takes 4 bytes, so 3 runs and 10 bytes of extension data skip 22 bytes, leaving
        // the reader on the next string.
        return C.Skip(std::uint64_t{runs} * 4 + ext);
    }

    void ReadSharedStrings(const std::vector<TBytes>& Parts) {
        TContinued c(Parts);
        std::uint32_t total = 0, unique = 0;
        // The first count is read only to reach the second, which is the number of strings stored.
        if (!c.Number(total, 4) || !c.Number(unique, 4)) return;
        for (std::uint32_t i = 0; i < unique && !c.AtEnd(); ++i) {
            // Polled on the first string and on every 4096th after it; when the budget is
            // exhausted, the table keeps what was read.
            if (i % PollEvery == 0 && FBudget.Exhausted()) return;
            std::uint32_t cch = 0;
            std::u16string s;
            if (!c.Number(cch, 2)) return;
            const bool ok = ReadChars(c, cch, s);
            // A broken string is still kept, so every index before it still names the right string
            // for LABELSST cells; reading then stops.
            FShared.push_back(std::move(s));
            if (!ok) return;
        }
    }

    void StartSheet(std::size_t At) {
        FCells.clear();
        FName = nullptr;
        // An unused name whose position equals this BOF's offset is preferred; with several such
        // names, the last one wins.
        for (auto& s : FSheets)
            if (!s.Used && s.Position == At) FName = &s;
        // A sheet whose recorded position is wrong still takes the next name in order.
        if (!FName)
            for (auto& s : FSheets)
                if (!s.Used) {
                    FName = &s;
                    break;
                }
        // The pointer stays valid because FSheets grows only while the globals are read, before
        // any sheet starts.
        if (FName) FName->Used = true;
    }

    void EndSheet(TExtractText& R) {
        std::u16string& Out = R.Text;
        // A hit's place: the sheet, by its number and its name.
        R.Units.push_back({Out.size(), hpSheet, static_cast<std::uint32_t>(R.Units.size() + 1),
                           FName ? FName->Name : std::u16string()});
        if (FName && !FName->Name.empty()) {
            AppendCellText(FName->Name, Out);
            Out += u'\n';
        }
        // The stable sort keeps two cells at the same place in arrival order.
        std::stable_sort(FCells.begin(), FCells.end(), [](const TCell& a, const TCell& b) {
            return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
        });
        for (std::size_t i = 0; i < FCells.size(); ++i) {
            // Cells on a row are joined by tabs and rows by line ends, with no gaps for empty
            // cells: cells at (0,0), (0,3) and (2,1) give a, tab, b, line end, c.
            if (i > 0) Out += FCells[i].Row == FCells[i - 1].Row ? u'\t' : u'\n';
            AppendCellText(FCells[i].Text, Out);
        }
        if (!FCells.empty()) Out += u'\n';
        FCells.clear();
        FName = nullptr;
    }

    // A cell's text must not break the row/column layout of the output.
    static void AppendCellText(std::u16string_view Text, std::u16string& Out) {
        // Each tab or line end becomes one blank, so the text's length is unchanged.
        for (char16_t c : Text)
            Out += (c == u'\t' || c == u'\r' || c == u'\n') ? u' ' : c;
    }

    void Add(std::uint16_t Row, std::uint16_t Col, std::u16string Text) {
        // Empty texts are dropped so that they add no separator.
        if (!Text.empty()) FCells.push_back({Row, Col, std::move(Text)});
    }

    void Cell(std::uint16_t Type, const std::vector<TBytes>& Parts) {
        const TBytes d = Parts[0];
        // A cell record starts with its 2-byte row and 2-byte column; shorter records are passed
        // over.
        if (d.size() < 6) return;
        const std::uint16_t row = LeU16(d, 0), col = LeU16(d, 2);
        switch (Type) {
        case rtLabelSst:
            // LeU32 gives zero for a short record, so reading the index before the size test is
            // harmless. An index outside the table adds nothing.
            if (const std::uint32_t i = LeU32(d, 6); d.size() >= 10 && i < FShared.size())
                Add(row, col, FShared[i]);
            break;
        case rtLabel:
        case rtRString: {
            TContinued c(Parts);
            std::uint32_t cch = 0;
            std::u16string s;
            // Skips row, column and two more bytes, then reads the 2-byte length; text read before
            // the data ended is still added.
            if (c.Skip(6) && c.Number(cch, 2)) ReadChars(c, cch, s);
            Add(row, col, std::move(s));
            break;
        }
        case rtNumber:
            if (d.size() >= 14) {
                double v;
                std::memcpy(&v, d.data() + 6, sizeof v);
                Add(row, col, NumberText(v));
            }
            break;
        case rtRk:
            if (d.size() >= 10) Add(row, col, NumberText(RkValue(LeU32(d, 6))));
            break;
        // After row and column, an 18-byte record holds two cells, at offsets 4 and 10, and leaves
        // its last 2 bytes. The column stops at 0xFFFF.
        case rtMulRk:
            // Column first, then six bytes (format and value) per cell, then the last column.
            for (std::size_t off = 4, c = col; off + 6 <= d.size() - 2 && c <= 0xFFFF; off += 6, ++c)
                Add(row, static_cast<std::uint16_t>(c), NumberText(RkValue(LeU32(d, off + 2))));
            break;
        case rtFormula:
            // Any FORMULA cancels a STRING still awaited from an earlier one.
            FPendingString = false;
            if (d.size() < 14) break;
            // 0xFFFF at offset 12 marks a non-numeric result. Byte 6 then gives its kind, and for
            // kind 1 byte 8 gives the boolean; other kinds add nothing.
            if (LeU16(d, 12) != 0xFFFF) {
                double v;
                std::memcpy(&v, d.data() + 6, sizeof v);
                Add(row, col, NumberText(v));
            } else if (d[6] == 0) {
                // The cached text comes in the STRING record that follows.
                FPendingString = true;
                FPendingRow = row;
                FPendingCol = col;
            } else if (d[6] == 1) {
                Add(row, col, d[8] ? u"TRUE" : u"FALSE");
            }
            break;
        case rtBoolErr:
            // A zero byte 7 marks a boolean whose value is byte 6; error values add nothing.
            if (d.size() >= 8 && d[7] == 0) Add(row, col, d[6] ? u"TRUE" : u"FALSE");
            break;
        default:
            break;
        }
        // A STRING record has no row or column, so its text goes to the place the formula saved. A
        // STRING with no formula waiting is ignored.
        if (Type == rtString && FPendingString) {
            TContinued c(Parts);
            std::uint32_t cch = 0;
            std::u16string s;
            if (c.Number(cch, 2)) ReadChars(c, cch, s);
            Add(FPendingRow, FPendingCol, std::move(s));
            FPendingString = false;
        }
    }

    TBytes FStream;
    const TExtractBudget& FBudget;
    bool FBiff8 = true;
    // Windows-1252 applies until a CODEPAGE record names another code page.
    const char16_t* FHighHalf = CodePageHighHalf(1252);
    std::vector<TSheetName> FSheets;
    std::vector<std::u16string> FShared;
    std::vector<TCell> FCells;
    TSheetName* FName = nullptr;
    bool FPendingString = false;
    std::uint16_t FPendingRow = 0, FPendingCol = 0;
};

TExtractText WorkbookText(TCFB& File, const TExtractBudget& Budget) {
    if (const TExtractStatus st = Budget.Check(); st != esOk) return {{}, st};
    if (!File.parse()) return {{}, esNotThisFormat};
    int id = -1;
    for (const auto& e : File.Entries())
        if (e.Type == 2 && (e.Name == u"Workbook" || e.Name == u"WORKBOOK" || e.Name == u"Book")) {
            // A file saved in both formats keeps both streams; the newer one has all the data.
            if (id < 0 || e.Name != u"Book") id = e.Id;
        }
    if (id < 0) return {{}, esNotThisFormat};
    // The vector lives until Read returns, as the reader's span requires.
    const std::vector<std::uint8_t> stream = File.getStreamById(id, false);
    return TWorkbookReader(stream, Budget).Read();
}

} // namespace

TExtractText XlsTextFromBytes(std::span<const std::uint8_t> Bytes, const TExtractBudget& Budget) {
    // An exception anywhere gives esDamaged with no text.
    try {
        TCFB file;
        file.load(Bytes);
        return WorkbookText(file, Budget);
    } catch (...) {
        return {{}, esDamaged};
    }
}

TExtractText XlsText(const std::u16string& Path, const TExtractBudget& Budget) {
    try {
        if (const TExtractStatus st = Budget.Check(); st != esOk) return {{}, st};
        TCFB file;
        // The file is read up to MaxSizeDoc bytes; a failed read or any exception gives
        // esUnreadable.
        if (!file.read(Path, Budget.MaxSizeDoc())) return {{}, esUnreadable};
        return WorkbookText(file, Budget);
    } catch (...) {
        return {{}, esUnreadable};
    }
}

} // namespace kw
