// Builders of the Excel 97-2003 workbook stream and the PowerPoint 97-2003 streams for the
// readers' tests: records as the applications write them, so that a test states only what its
// case is about. The compound file around them comes from CfbTestWriter.h.
#pragma once

#include "CfbTestWriter.h"

#include <cstring>
#include <string>
#include <vector>

namespace kw::test {

inline std::string Le16(std::uint32_t v) {
    std::string s(2, '\0');
    PutU16(s, 0, v);
    return s;
}
inline std::string Le32(std::uint32_t v) {
    std::string s(4, '\0');
    PutU32(s, 0, v);
    return s;
}
inline std::string LeDouble(double v) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &v, 8);
    return s;
}

// --- Excel ---------------------------------------------------------------------------------------

inline std::string XlsRecord(std::uint16_t Type, const std::string& Data) {
    return Le16(Type) + Le16(static_cast<std::uint32_t>(Data.size())) + Data;
}
// Beginning of the globals (Dt 5) or of a worksheet (Dt 0x10).
inline std::string XlsBof(std::uint16_t Dt, std::uint16_t Version = 0x0600) {
    return XlsRecord(0x0809, Le16(Version) + Le16(Dt) + std::string(12, '\0'));
}
inline std::string XlsEof() {
    return XlsRecord(0x000A, "");
}
// An 8-bit XLUnicodeString: length, flags 0, characters.
inline std::string XlsString(const std::string& Text) {
    return Le16(static_cast<std::uint32_t>(Text.size())) + std::string(1, '\0') + Text;
}
inline std::string XlsCellHead(std::uint16_t Row, std::uint16_t Col) {
    return Le16(Row) + Le16(Col) + Le16(15);
}
inline std::string XlsLabel(std::uint16_t Row, std::uint16_t Col, const std::string& Text) {
    return XlsRecord(0x0204, XlsCellHead(Row, Col) + XlsString(Text));
}
inline std::string XlsLabelSst(std::uint16_t Row, std::uint16_t Col, std::uint32_t Index) {
    return XlsRecord(0x00FD, XlsCellHead(Row, Col) + Le32(Index));
}
inline std::string XlsNumber(std::uint16_t Row, std::uint16_t Col, double V) {
    return XlsRecord(0x0203, XlsCellHead(Row, Col) + LeDouble(V));
}
inline std::string XlsRk(std::uint16_t Row, std::uint16_t Col, std::uint32_t Rk) {
    return XlsRecord(0x027E, XlsCellHead(Row, Col) + Le32(Rk));
}

// A workbook stream: globals (Global holds the records between BOF and EOF) and one worksheet.
inline std::string XlsWorkbook(const std::string& Global, const std::string& SheetRecords) {
    return XlsBof(5) + Global + XlsEof() + XlsBof(0x10) + SheetRecords + XlsEof();
}
inline std::string XlsFile(const std::string& Workbook, const std::string& Stream = "Workbook") {
    return BuildCfb({{Stream, Workbook}}).Bytes;
}

// --- PowerPoint ----------------------------------------------------------------------------------

inline std::string PptRecord(std::uint16_t Type, const std::string& Data, std::uint16_t Instance = 0,
                             bool Container = false) {
    return Le16(static_cast<std::uint32_t>((Instance << 4) | (Container ? 0xF : 0))) + Le16(Type) +
           Le32(static_cast<std::uint32_t>(Data.size())) + Data;
}
inline std::string PptContainer(std::uint16_t Type, const std::string& Data, std::uint16_t Instance = 0) {
    return PptRecord(Type, Data, Instance, true);
}
inline std::string PptChars(const std::u16string& Text) {
    std::string b;
    for (char16_t c : Text)
        b += Le16(c);
    return PptRecord(0x0FA0, b);
}
inline std::string PptBytes(const std::string& Text) {
    return PptRecord(0x0FA8, Text);
}

struct TPptOptions {
    bool CurrentUser = true;
    std::uint32_t Token = 0xE391C05F;
    bool LoopingEdits = false; // the last edit names itself as the one before
};

// One presentation: each slide's placeholder text in the slide list, its shapes' text in its
// drawing, all reached through a single edit and persist directory.
inline std::string PptFile(const std::vector<std::pair<std::u16string, std::u16string>>& Slides,
                           const TPptOptions& O = {}) {
    std::string stream, list, dir;
    std::uint32_t id = 2;
    for (const auto& [placeholder, shape] : Slides) {
        list += PptRecord(0x03F3, Le32(id) + std::string(16, '\0')) + PptChars(placeholder);
        dir += Le32(id | (1u << 20)) + Le32(static_cast<std::uint32_t>(stream.size()));
        stream += PptContainer(
            0x03EE, PptRecord(0x03EF, std::string(24, '\0')) +
                        PptContainer(0x040C, PptContainer(0xF002, PptContainer(0xF00D, PptChars(shape)))));
        ++id;
    }
    dir += Le32(1u | (1u << 20)) + Le32(static_cast<std::uint32_t>(stream.size()));
    stream += PptContainer(0x03E8, PptContainer(0x0FF0, list, 0));
    const auto dirAt = static_cast<std::uint32_t>(stream.size());
    stream += PptRecord(0x1772, dir);
    const auto editAt = static_cast<std::uint32_t>(stream.size());
    stream +=
        PptRecord(0x0FF5, Le32(0) + Le16(0) + std::string("\x00\x03", 2) + Le32(O.LoopingEdits ? editAt : 0) +
                              Le32(dirAt) + Le32(1) + Le32(id) + Le32(0));
    std::vector<TCfbStream> streams{{"PowerPoint Document", stream}};
    if (O.CurrentUser)
        streams.push_back({"Current User", PptRecord(0x0FF6, Le32(20) + Le32(O.Token) + Le32(editAt) +
                                                                 std::string(8, '\0'))});
    return BuildCfb(streams).Bytes;
}

} // namespace kw::test
