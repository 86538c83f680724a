// Outlook items: headers, recipients in their order, plain and compressed RTF bodies, attached
// files and messages, 8-bit strings through the item's code page, and damaged items.
#include <gtest/gtest.h>

#include <random>

#include "CfbTestWriter.h"
#include "ExtractTestSupport.h"
#include "extract/OutlookText.h"

using namespace kw;
using namespace kw::test;

namespace {

TMsgContent Msg(const std::string& File, const TExtractBudget& Budget = TExtractBudget::NoLimits()) {
    return MsgContentFromBytes(Bytes(File), Budget);
}

std::string Utf16(const std::u16string& s) {
    std::string b;
    for (char16_t c : s) {
        b += static_cast<char>(c & 0xFF);
        b += static_cast<char>(c >> 8);
    }
    return b;
}

// The file offset of the directory entry with this name, found by its UTF-16 bytes.
std::size_t EntryOffset(const std::string& File, const std::string& Name) {
    std::string raw;
    for (char c : Name)
        raw += std::string{c, '\0'};
    const std::size_t at = File.find(raw);
    return at == std::string::npos ? 0 : at;
}

} // namespace

TEST(MsgText, ItemsAsOutlookWritesThem) {
    struct TCase {
        const char* File;
        std::u16string Text;
        std::vector<std::u16string> Attachments;
    };
    const TCase cases[] = {
        // Sender by SMTP address rather than Exchange's; recipients in their numbered order, one
        // named in Windows-1251 bytes; an attached message's text after the item's.
        {"msg_item.msg",
         u"Quarterly report\nAnn Lee <ann@example.com>\nBob Stone <bob@example.com>, "
         u"\u0418\u0432\u0430\u043d <ivan@example.com>\nPlease find the figures attached.\nRegards\n\n"
         u"Inner subject\nForwarded body text\n",
         {u"report.pdf", u"Forwarded note"}},
        // No plain body: the compressed RTF one, through the RTF reader.
        {"msg_rtf_body.msg",
         u"Meeting minutes\nMinutes of the meeting\nBudget approved \u00E9t\u00E9\nMinutes of the meeting "
         u"again\n",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::u16string path = FixturePath(c.File).u16string();
        const TExtractText r = MsgText(path, TExtractBudget::NoLimits());
        EXPECT_EQ(r.Status, esOk);
        EXPECT_EQ(r.Text, c.Text);
        const TExtractNames names = MsgAttachmentNames(path, TExtractBudget::NoLimits());
        EXPECT_EQ(names.Status, esOk);
        EXPECT_EQ(names.Names, c.Attachments);
    }
}

TEST(MsgText, CompressedRtf) {
    // The example of the compressed RTF format's description: literals and dictionary references,
    // one of which runs into the bytes it is writing.
    const unsigned char example[] = {
        0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xf1, 0xc5, 0xc7, 0xa7, 0x03,
        0x00, 0x0a, 0x00, 0x72, 0x63, 0x70, 0x67, 0x31, 0x32, 0x35, 0x42, 0x32, 0x0a, 0xf3, 0x20, 0x68, 0x65,
        0x6c, 0x09, 0x00, 0x20, 0x62, 0x77, 0x05, 0xb0, 0x6c, 0x64, 0x7d, 0x0a, 0x80, 0x0f, 0xa0};
    const std::string compressed(reinterpret_cast<const char*>(example), sizeof example);
    const std::string stored = std::string("\x0f\0\0\0\x03\0\0\0MELA\0\0\0\0abc", 19);
    struct TCase {
        const char* Label;
        std::string In;
        bool Ok;
        std::string Out;
    };
    const TCase cases[] = {
        {"LZFu", compressed, true, "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n"},
        {"stored", stored, true, "abc"},
        {"cut short: what was decoded", compressed.substr(0, 30), false, "{\\rtf1\\ansi\\ansicpg1252"},
        {"unknown method", std::string("\x10\0\0\0\x03\0\0\0XXXX\0\0\0\0abc", 19), false, ""},
        {"header only", compressed.substr(0, 10), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        std::string out;
        EXPECT_EQ(DecompressRtf(Bytes(c.In), out, TExtractBudget::NoLimits()), c.Ok);
        EXPECT_EQ(out, c.Out);
    }
}

TEST(MsgText, PropertiesAndOtherFiles) {
    struct TCase {
        const char* Label;
        std::string File;
        TExtractStatus Status;
        std::u16string Text;
    };
    const TCase cases[] = {
        {"8-bit properties without a code page",
         BuildCfb({{"__substg1.0_0037001E", "caf\xE9"}, {"__substg1.0_1000001E", "body"}}).Bytes, esOk,
         u"caf\u00E9\nbody\n"},
        {"the plain body wins over the RTF one",
         BuildCfb({{"__substg1.0_1000001F", Utf16(u"plain")}, {"__substg1.0_10090102", "garbage"}}).Bytes,
         esOk, u"plain\n"},
        {"a broken RTF body", BuildCfb({{"__substg1.0_10090102", "garbage that is no rtf"}}).Bytes, esDamaged,
         u""},
        {"display names when there are no recipient storages",
         BuildCfb({{"__substg1.0_0E04001F", Utf16(u"Team")}, {"__substg1.0_0E03001F", Utf16(u"Boss")}}).Bytes,
         esOk, u"Team; Boss\n"},
        {"a Word document is no message", BuildDoc({{u"text\r", false}}).Bytes, esNotThisFormat, u""},
        {"not a compound file", "From: x", esNotThisFormat, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const TMsgContent r = Msg(c.File);
        EXPECT_EQ(r.Text.Status, c.Status);
        EXPECT_EQ(r.Text.Text, c.Text);
    }
}

TEST(MsgText, DamagedAndHostileItemsReturn) {
    const std::string whole = ReadFile(FixturePath("msg_item.msg"));
    for (std::size_t n = 0; n < whole.size(); n += 11)
        Msg(whole.substr(0, n));
    std::mt19937 rng(29);
    for (int round = 0; round < 300; ++round) {
        std::string b = whole;
        for (int k = 0; k < 6; ++k)
            b[rng() % b.size()] = static_cast<char>(rng());
        Msg(b);
    }
    // The generator writes the directory in one run of sectors, so an entry's number follows
    // from its offset.
    const auto entryId = [&](const std::string& Name) {
        const std::size_t dir =
            (static_cast<std::uint8_t>(whole[48]) + 1 + 256 * static_cast<std::uint8_t>(whole[49])) * 512;
        return static_cast<std::uint32_t>((EntryOffset(whole, Name) - dir) / 128);
    };
    const std::string attach = "__attach_version1.0_#00000001", inner = "__substg1.0_3701000D";
    {
        // A storage that names itself as its sibling and its child is read once: the attachment
        // then has no properties of its own, and no name.
        std::string b = whole;
        PutU32(b, EntryOffset(b, attach) + 72, entryId(attach));
        PutU32(b, EntryOffset(b, attach) + 76, entryId(attach));
        const TMsgContent r = Msg(b);
        EXPECT_EQ(r.Text.Status, esOk);
        EXPECT_EQ(r.Text.Text.substr(0, 17), u"Quarterly report\n");
        EXPECT_EQ(r.Attachments, std::vector<std::u16string>{u"report.pdf"});
    }
    {
        // An attached message that holds its own attachment nests without end: cut at a depth
        // no real mail reaches.
        std::string b = whole;
        PutU32(b, EntryOffset(b, inner) + 76, entryId(attach));
        const TMsgContent r = Msg(b);
        EXPECT_EQ(r.Text.Status, esDamaged);
        EXPECT_GT(r.Attachments.size(), 2u);
        EXPECT_LT(r.Attachments.size(), 40u);
    }
}

TEST(MsgText, StoppedSearchGivesNothing) {
    const TMsgContent r = Msg(ReadFile(FixturePath("msg_item.msg")), StoppedBudget());
    EXPECT_EQ(r.Text.Status, esStopped);
    EXPECT_EQ(r.Text.Text, u"");
    EXPECT_TRUE(r.Attachments.empty());
    TTempFolder tmp;
    EXPECT_EQ(MsgText(tmp.U16("missing.msg"), TExtractBudget::NoLimits()).Status, esUnreadable);
}
