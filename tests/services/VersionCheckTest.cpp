// The version check's portable half: comparing version texts, the request and its tag, the
// reading of answers, the footer's texts and what a click does.
#include "services/VersionCheck.h"
#include "config/SaltedHash.h"
#include "core/CaseFolding.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kw {
namespace {

std::string U8(std::u16string_view s) {
    return Utf16ToUtf8(s);
}

TEST(IsNewerVersion, Table) {
    const struct {
        const char16_t *Candidate, *Current;
        bool Newer;
    } cases[] = {
        {u"1.6", u"1.6", false},    {u"1.6a", u"1.6A", false}, // same text, any case
        {u"", u"1.6", false},       {u"1.7", u"", false},
        {u"2", u"10", false},       {u"10", u"2", true}, // integers compare by value
        {u"007", u"7", false},      {u"99999999999999999999", u"9", true},
        {u"1.7", u"1.6", true},     {u"1.10", u"1.6", true},   // by number, not by text
        {u"1.5.9", u"1.6", false},  {u"1.6.1", u"1.6", true},  // missing parts of the current count as 0
        {u"1.6", u"1.6.1", false},  {u"1.6.0", u"1.6", false}, // extra parts of the current are not compared
        {u"1.x", u"1.0", false},    {u"1.7", u"1.beta", true}, // non-numeric parts count as 0
        {u" 1 . 7 ", u"1.6", true}, {u"2.0", u"1.99", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNewerVersion(c.Candidate, c.Current), c.Newer)
            << U8(c.Candidate) << " vs " << U8(c.Current);
}

TEST(VersionCheckRequest, TagIsZeroAndTheSaltedDigestOfNothing) {
    const std::u16string tag = VersionCheckTag();
    ASSERT_EQ(tag.size(), 5u);
    EXPECT_EQ(tag[0], u'0');
    EXPECT_EQ(tag.substr(1), SaltedHash(u"", 40).substr(0, 4));
    for (char16_t c : tag.substr(1))
        EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
}

TEST(VersionCheckRequest, QueryIsAppendedToTheEndpoint) {
    const std::u16string h = VersionCheckTag();
    EXPECT_EQ(VersionCheckRequestUrl(u"https://kwensa.example.org/version.php"),
              u"https://kwensa.example.org/version.php?v=1.6&h=" + h);
    EXPECT_EQ(VersionCheckRequestUrl(u" http://127.0.0.1:8080/check?x=1#frag "),
              u"http://127.0.0.1:8080/check?x=1&v=1.6&h=" + h);
}

TEST(ParseVersionAnswer, Table) {
    const std::u16string thirtyOne(31, u'9'), thirtyTwo(32, u'9');
    const std::map<std::u16string, std::u16string> cases{
        {u"[1.6]", u"1.6"},
        {u"version [1.7] available", u"1.7"},
        {u"  [ 1.8 ]  ", u"1.8"},
        {u"[1.7] and [1.9]", u"1.7"}, // the first bracket counts
        {u"no bracket here", u""},
        {u"[1.7 but never closed", u""},
        {u"]1.7[", u""},
        {u"[]", u""},                         // names no version
        {u"[" + thirtyOne + u"]", thirtyOne}, // the longest version text
        {u"[" + thirtyTwo + u"]", u""},       // the "]" lies beyond the 32 characters
        {u"<html>[</html>", u""},
        {u"", u""},
    };
    for (const auto& [body, version] : cases)
        EXPECT_EQ(ParseVersionAnswer(body), version) << U8(body);
}

TEST(VersionCheckOutcome, FooterAndErrorTexts) {
    EXPECT_EQ(FooterCheckText(), u"Kwensa Version 1.6 - Click here to check what is the latest version");

    const auto newer = EvaluateVersionAnswer(true, u"version [1.7] available");
    EXPECT_TRUE(newer.Answered);
    EXPECT_EQ(newer.Latest, u"1.7");
    EXPECT_EQ(newer.Text, u"Version: 1.6 - Latest version is: 1.7");

    for (const char16_t* body : {u"[1.6]", u"[1.5.9]"}) {
        const auto same = EvaluateVersionAnswer(true, body);
        EXPECT_TRUE(same.Answered) << U8(body);
        EXPECT_EQ(same.Text, u"Version: 1.6 - This is the latest version") << U8(body);
    }

    // A failed download, a body without a version and an empty version all give the error text.
    for (const auto& [downloaded, body] : {std::pair{false, u"[1.7]"}, {true, u"garbage"}, {true, u"[ ]"}}) {
        const auto failed = EvaluateVersionAnswer(downloaded, body);
        EXPECT_FALSE(failed.Answered) << U8(body);
        EXPECT_EQ(failed.Text, VersionCheckErrorText());
    }
    EXPECT_NE(VersionCheckErrorText().find(u"could not be retrieved"), std::u16string::npos);
}

TEST(FooterClick, FirstClickChecksLaterClicksOpenTheWebsite) {
    TFooterVersionCheck footer;
    // Nothing happens while the footer shows a summary, while a search runs or a check runs; none of
    // these uses up the run's check.
    EXPECT_EQ(footer.lblFooterClick(false, false, false), fcaNothing);
    EXPECT_EQ(footer.lblFooterClick(true, true, false), fcaNothing);
    EXPECT_FALSE(footer.FVersionCheckToWebsite);
    EXPECT_EQ(footer.lblFooterClick(true, false, false), fcaStartCheck);
    EXPECT_TRUE(footer.FVersionCheckToWebsite);
    EXPECT_EQ(footer.lblFooterClick(true, false, true), fcaNothing);
    EXPECT_EQ(footer.lblFooterClick(true, false, false), fcaOpenWebsite);
    EXPECT_EQ(footer.lblFooterClick(true, false, false), fcaOpenWebsite);
}

class TMapSettings final : public ISettingsReader {
public:
    using ISettingsReader::Setting_Load;
    std::u16string Setting_Load(std::u16string_view Name, std::u16string_view Default) override {
        const auto it = Values.find(std::u16string(Name));
        return it == Values.end() ? std::u16string(Default) : it->second;
    }
    std::map<std::u16string, std::u16string> Values;
};

TEST(VendorAddresses, SettingsReplaceTheDefaultsOnlyWithFetchableAddresses) {
    TMapSettings settings;
    const TVendorAddresses defaults = LoadVendorAddresses(settings);
    EXPECT_EQ(defaults.VersionCheck, DefaultVersionCheckUrl);
    EXPECT_EQ(defaults.HomePage, DefaultHomePageUrl);
    EXPECT_EQ(defaults.Forum, DefaultForumUrl);

    settings.Values[std::u16string(SettingVersionCheckUrl)] = u" http://127.0.0.1:9/v ";
    settings.Values[std::u16string(SettingHomePageUrl)] =
        u"http://mirror.example.net/"; // plain http off this machine
    settings.Values[std::u16string(SettingForumUrl)] = u"file:///c:/x";
    const TVendorAddresses stored = LoadVendorAddresses(settings);
    EXPECT_EQ(stored.VersionCheck, u"http://127.0.0.1:9/v");
    EXPECT_EQ(stored.HomePage, DefaultHomePageUrl);
    EXPECT_EQ(stored.Forum, DefaultForumUrl);
}

} // namespace
} // namespace kw
