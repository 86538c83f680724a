// Encrypted PDFs: the cipher and hash primitives against published test vectors, and files
// encrypted by another tool with the empty user password under every cipher, or with a real one.
#include "core/CaseFolding.h"
#include "extract/ExtractBudget.h"
#include "extract/pdf/PdfCrypto.h"
#include "extract/pdf/PdfText.h"

#include "PdfTestWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kw {
namespace {

using namespace pdf;

// Returns only a path, as UTF-16 because PdfText takes wide paths; the file is opened by PdfText
// itself.
std::u16string Fixture(const char* Name) {
    return (std::filesystem::path(KW_SOURCE_DIR) / "tests" / "extract" / "fixtures" / Name).u16string();
}

// Turns each pair of hex digits into one byte, so "0a0b" gives two bytes; a trailing odd digit is
// dropped because the loop needs both characters of a pair.
std::string FromHex(std::string_view h) {
    std::string s;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2)
        s += static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
    return s;
}

// Each byte becomes two lowercase digits, high nibble first (0xA5 gives "a5"), matching the
// lowercase expected strings below.
std::string ToHex(std::string_view s) {
    static const char d[] = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s) {
        h += d[c >> 4];
        h += d[c & 15];
    }
    return h;
}

TEST(PdfCrypto, PublishedTestVectors) {
    // The test is skipped, not failed, when CryptoAvailable() reports no cipher library.
    if (!CryptoAvailable()) GTEST_SKIP() << "built without libgcrypt";
    // RFC 1321, FIPS 180-2 ("abc"), FIPS-197 appendix C.
    EXPECT_EQ(ToHex(Md5("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(ToHex(Md5("")), "d41d8cd98f00b204e9800998ecf8427e");
    // The first argument picks the digest size in bits.
    EXPECT_EQ(ToHex(Sha2(256, "abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(ToHex(Sha2(384, "abc")), "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
                                       "8086072ba1e7cc2358baeca134c825a7");
    EXPECT_EQ(ToHex(Sha2(512, "abc")), "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                                       "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    // RC4 keys of PDFs are 40 bits or more, as the cipher library requires: RFC 6229's 40-bit
    // key stream, and a 48-bit key from the cipher's common examples.
    EXPECT_EQ(ToHex(Rc4(FromHex("0102030405"), std::string(16, '\0'))), "b2396305f03dc027ccc3524a0a1118a8");
    // RC4 is its own inverse, which the next line checks by running the same key over the
    // ciphertext.
    EXPECT_EQ(ToHex(Rc4("Secret", "Attack at dawn")), "4543cb48deea40ac797757fb1333");
    EXPECT_EQ(Rc4("Secret", FromHex("4543cb48deea40ac797757fb1333")), "Attack at dawn");
    // With an all-zero IV the first CBC block is the plain block cipher of its input, so one-block
    // results can be compared with single-block vectors.
    const std::string iv(16, '\0'), plain = FromHex("00112233445566778899aabbccddeeff");
    const std::string key128 = FromHex("000102030405060708090a0b0c0d0e0f");
    const std::string key256 = FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    EXPECT_EQ(ToHex(AesCbcRaw(true, key128, iv, plain)), "69c4e0d86a7b0430d8cdb78070b4c55a");
    EXPECT_EQ(ToHex(AesCbcRaw(true, key256, iv, plain)), "8ea2b7ca516745bfeafc49904b496089");
    // AesCbcRaw removes no padding: decrypting one block returns exactly the 16 input bytes.
    EXPECT_EQ(AesCbcRaw(false, key256, iv, FromHex("8ea2b7ca516745bfeafc49904b496089")), plain);
    // The PDF form: IV first, PKCS#5 padding removed; wrong sizes give nothing.
    std::string padded = plain + std::string(16, '\x10');
    // Because plain is exactly one block, PKCS#5 appends a whole block of sixteen 0x10 bytes;
    // AesCbcDecrypt reads the IV from the first 16 bytes of sealed and strips that block again.
    std::string sealed = iv + AesCbcRaw(true, key128, iv, padded);
    EXPECT_EQ(AesCbcDecrypt(key128, sealed), plain);
    // Five bytes cannot hold the 16-byte IV, so the result is empty.
    EXPECT_EQ(AesCbcDecrypt(key128, "short"), "");
    // A 7-byte key is no AES key size, so encryption yields an empty string.
    EXPECT_EQ(AesCbcRaw(true, "bad key", iv, plain), "");
}

TEST(PdfText, EncryptedWithTheEmptyUserPassword) {
    if (!CryptoAvailable()) GTEST_SKIP() << "built without libgcrypt";
    // No limit applies, so any missing text comes from decryption alone.
    const TExtractBudget budget = TExtractBudget::Unlimited();
    for (const char* name :
         {"pdf_rc4_40.pdf", "pdf_rc4_128.pdf", "pdf_aes_128.pdf", "pdf_aes_256_r5.pdf", "pdf_aes_256.pdf"}) {
        SCOPED_TRACE(name);
        TExtractText r = PdfText(Fixture(name), budget);
        EXPECT_EQ(Utf16ToUtf8(r.Text), "Encrypted pages open without a password");
        // Opening with the empty user password counts as a normal read, not as an encrypted file.
        EXPECT_EQ(r.Status, esOk);
    }
}

TEST(PdfText, PasswordProtectedFileSaysEncrypted) {
    // No skip here: the expected status and empty text hold in builds with or without the cipher
    // library.
    TExtractText r = PdfText(Fixture("pdf_needs_password.pdf"), TExtractBudget::Unlimited());
    EXPECT_EQ(r.Text, u"");
    EXPECT_EQ(r.Status, esEncrypted);
}

TEST(PdfText, DamagedEncryptionDictionariesReturn) {
    // The content stream is written in the clear; the empty text expected below shows that, once
    // /Encrypt names a handler that fails, the stream is not read as plain text.
    const std::string page = "BT /F1 12 Tf 72 700 Td (garbled) Tj ET";
    // Each dictionary fails differently: /O and /U too short, one-byte values for revision 6, a
    // version 4 filter with no /O or /U, an unknown version, a filter other than /Standard, an
    // oversized /Length with a non-integer /P, and a value that is no dictionary.
    const char* dicts[] = {
        "<< /Filter /Standard /V 2 /R 3 /Length 128 /O (short) /U (short) /P -4 >>",
        "<< /Filter /Standard /V 5 /R 6 /O (o) /U (u) /UE (ue) /P -4 >>",
        "<< /Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /AESV2 >> >> /StmF /StdCF /StrF /StdCF >>",
        "<< /Filter /Standard /V 99 /R 99 /O () /U () >>",
        "<< /Filter /PubSec /V 4 /R 4 >>",
        "<< /Filter /Standard /V 2 /R 3 /Length 99999 /O <00> /U <00> /P 1e30 >>",
        "(not a dictionary)",
    };
    for (const char* d : dicts) {
        SCOPED_TRACE(d);
        test::TPdfWriter w;
        // Catalog and page-tree numbers are reserved first so that the page can name its parent
        // before the parent's body exists.
        int catalog = w.Reserve(), pages = w.Reserve();
        int enc = w.Add(d);
        int f = w.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        int c = w.AddStream(page);
        int p = w.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /Resources << /Font << /F1 " +
                      std::to_string(f) + " 0 R >> >> /Contents " + std::to_string(c) + " 0 R >>");
        w.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
        w.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(p) + " 0 R] /Count 1 >>");
        std::string pdf = w.Build(catalog);
        // Build writes "/Root N 0 R" only in the trailer, so this find lands there; /Encrypt and
        // the /ID array the standard handler's key computation reads are spliced in after it.
        const std::string root = "/Root " + std::to_string(catalog) + " 0 R";
        pdf.replace(pdf.find(root), root.size(),
                    root + " /Encrypt " + std::to_string(enc) + " 0 R /ID [<01> <01>]");
        TExtractText r = PdfTextFromBytes({reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size()},
                                          TExtractBudget::Unlimited());
        // Without the right key the bytes are noise: no text rather than garbage.
        EXPECT_EQ(r.Text, u"");
        // The status is esEncrypted for every dictionary, including the non-standard filter and
        // the non-dictionary.
        EXPECT_EQ(r.Status, esEncrypted);
    }
}

} // namespace
} // namespace kw
