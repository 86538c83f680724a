// Text of saved e-mail: headers and their encoded words, parts through their transfer encodings
// and charsets, nested messages, and damaged or hostile messages.
#include <gtest/gtest.h>

#include "ExtractTestSupport.h"
#include "extract/MailText.h"

using namespace kw;
using namespace kw::test;

namespace {

TExtractText Mail(const std::string& Raw, const TExtractBudget& Budget = TExtractBudget::NoLimits()) {
    return EmlTextFromBytes(Bytes(Raw), Budget);
}

} // namespace

TEST(MailText, MessageWithAlternativesAttachmentAndForward) {
    // Encoded words in two charsets across a folded Subject; a quoted-printable Windows-1251 part
    // with a soft line break; a base64 HTML part whose style sheet and script stay out; a picture
    // left out; a forwarded ISO 8859-2 message with its own headers.
    const TExtractText r = EmlText(FixturePath("mail_nested.eml").u16string(), TExtractBudget::NoLimits());
    EXPECT_EQ(r.Status, esOk);
    EXPECT_EQ(r.Text, u"Caf\u00E9 order \u20AC5\nJ\u00FCrgen <j@example.com>\nAnn <ann@example.com>\n"
                      u"Mon, 1 Jan 2024 10:00:00 +0000\n\u041F\u0440\u0438\u0432\u0435\u0442 soft break\n"
                      u"Hello HTML part\n\nForwarded note\nBob <bob@example.com>\n\u0141\u00F3d\u017A\n");
}

TEST(MailText, EncodedWords) {
    struct TCase {
        const char* Raw;
        const char16_t* Text;
    };
    const TCase cases[] = {
        {"=?utf-8?b?w6k=?=", u"\u00E9"},
        {"a =?utf-8?q?b?= c", u"a b c"},
        {"=?utf-8?q?a?=  =?utf-8?q?b?=", u"ab"},
        {"=?UTF-8*en?Q?hi?=", u"hi"},
        {"=?unknown?Q?x=E9?=", u"x\u00E9"},
        {"=?koi8-r?B?8NLJ18XU?=", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        {"=?bogus", u"=?bogus"},
        {"=?utf-8?x?never?=", u"=?utf-8?x?never?="},
        {"plain\r\n\tfolded", u"plain   folded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Raw);
        EXPECT_EQ(DecodeHeaderText(c.Raw), c.Text);
    }
}

TEST(MailText, DamagedAndHostileMessages) {
    std::string nested = "Subject: top\r\n";
    for (int i = 0; i < 100; ++i)
        nested += "Content-Type: message/rfc822\r\n\r\n";
    nested += "Subject: bottom\r\n\r\nnever reached";
    struct TCase {
        const char* Label;
        std::string Mail;
        const char16_t* Text;
        TExtractStatus Status;
    };
    const TCase cases[] = {
        {"not a message", "%PDF-1.4\n1 0 obj", u"", esNotThisFormat},
        {"empty", "", u"", esNotThisFormat},
        {"mailbox separator line", "From a@b Mon Jan 1\nSubject: kept\n\nbody", u"kept\nbody\n", esOk},
        {"headers without a body", "Subject: only\r\n", u"only\n", esOk},
        {"multipart never closed",
         "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nfirst\r\n--b\r\n\r\nsecond",
         u"first\nsecond\n", esDamaged},
        {"multipart without its delimiter", "Content-Type: multipart/mixed; boundary=b\r\n\r\nno parts", u"",
         esDamaged},
        {"multipart without a boundary", "Content-Type: multipart/mixed\r\n\r\n--b\r\nx", u"", esDamaged},
        {"base64 cut short and with stray characters",
         "Content-Transfer-Encoding: base64\r\n\r\naGVs!bG8gd29y", u"hello wor\n", esOk},
        {"quoted-printable with bad escapes", "Content-Transfer-Encoding: quoted-printable\r\n\r\na=ZZb=4",
         u"a=ZZb=4\n", esOk},
        {"messages nested too deep", nested, u"top\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n", esDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const TExtractText r = Mail(c.Mail);
        EXPECT_EQ(r.Text, c.Text);
        EXPECT_EQ(r.Status, c.Status);
    }
    // Every cut of a real message returns, with no more text than the whole one.
    const std::string whole = ReadFile(FixturePath("mail_nested.eml"));
    const size_t all = Mail(whole).Text.size();
    for (size_t len = 0; len < whole.size(); ++len)
        EXPECT_LE(Mail(whole.substr(0, len)).Text.size(), all + 8) << len;
    EXPECT_EQ(Mail(whole, StoppedBudget()).Status, esStopped);
}
