// The skip-path set and the recent-path ring.
#include "walkers/PathSet.h"
#include "walkers/RingBuffer.h"

#include <gtest/gtest.h>

#include <set>

namespace kw {
namespace {

TEST(FastStringTree, ExactMembershipIgnoringCase) {
    // The 200- and 130-character strings share the bucket the labels call 128 with other long
    // strings, so an exact comparison must tell them apart; the empty string is stored yet never
    // found.
    const std::u16string long200(200, u'a'), long130 = u"c:\\" + std::u16string(127, u'b');
    TFastStringTree tree({u"C:\\Temp\\", u"c:\\data\\old\\", long200, long130, u"", u"x"});
    struct Row {
        const char* Label;
        std::u16string Probe;
        bool Expected;
    } rows[] = {
        {"stored upper, probed lower", u"c:\\temp\\", true},
        {"stored lower, probed upper", u"C:\\DATA\\OLD\\", true},
        {"prefix is not a member", u"c:\\data\\", false},
        {"longer path is not a member", u"c:\\temp\\sub\\", false},
        {"200 characters share bucket 128", long200, true},
        {"130 characters share bucket 128", long130, true},
        {"other long string in bucket 128", std::u16string(150, u'a'), false},
        {"single character", u"X", true},
        {"empty never", u"", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Label);
        EXPECT_EQ(tree.Exists(r.Probe), r.Expected);
    }
}

TEST(FastStringTree, ManyStringsInOneBucketAllFound) {
    // Same length and many of the same hash: the tree, not the hash table, must answer.
    std::vector<std::u16string> list;
    // There are 3000 keys of one length, c:\f plus three letters, e.g. i=27 gives c:\fbba\; all of
    // them differ because 3000 is below 26 cubed.
    for (int i = 0; i < 3000; ++i)
        list.push_back(u"c:\\f" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                       std::u16string(1, static_cast<char16_t>(u'a' + (i / 26) % 26)) +
                       std::u16string(1, static_cast<char16_t>(u'a' + (i / 676) % 26)) + u"\\");
    TFastStringTree tree(list);
    for (const auto& s : list)
        ASSERT_TRUE(tree.Exists(s));
    EXPECT_FALSE(tree.Exists(u"c:\\f___\\"));
    // Pins the hash of the empty string, so any change to StringTreeHash shows up here.
    EXPECT_EQ(StringTreeHash(u""), 108u);
}

TEST(FastRingBuffer, KeepsTheMostRecentKeys) {
    // Capacities 5 and 100 each receive size+1 keys, so exactly the first key must fall out.
    for (int size : {5, 100}) { // without and with the hash chains
        SCOPED_TRACE(size);
        TFastRingBuffer ring(size);
        // Key i is C:\Dir plus (A+i%26) and (a+i/26); for size 100 the last key, i=100, is
        // C:\DirWd\, probed in lower case as c:\dirwd\.
        for (int i = 0; i <= size; ++i) // size + 1 different keys
            ring.Add(u"C:\\Dir" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                         std::u16string(1, static_cast<char16_t>(u'a' + i / 26)) + u"\\",
                     true);
        bool v = false;
        EXPECT_FALSE(ring.Exists(u"c:\\dirAa\\", v)) << "the first key is dropped";
        // The second key was added with the value true, and Exists hands it back through v.
        EXPECT_TRUE(ring.Exists(u"c:\\dirba\\", v));
        EXPECT_TRUE(v);
        const int last = size;
        const std::u16string lastKey = u"c:\\dir" +
                                       std::u16string(1, static_cast<char16_t>(u'a' + last % 26)) +
                                       std::u16string(1, static_cast<char16_t>(u'a' + last / 26)) + u"\\";
        EXPECT_TRUE(ring.Exists(lastKey, v));
        ring.Clear();
        EXPECT_FALSE(ring.Exists(lastKey, v));
        // An empty probe is never found, even after Clear.
        EXPECT_FALSE(ring.Exists(u"", v));
    }
}

TEST(FastRingBuffer, ChainsStayConsistentOverManyWraps) {
    // Keys of one length collide often; after thousands of additions the ring must hold exactly the
    // last 100.
    TFastRingBuffer ring(100);
    std::vector<std::u16string> keys;
    for (int i = 0; i < 5000; ++i) {
        // Each key is k followed by the base-7 digits of i, lowest first, padded to 8 with _; e.g.
        // i=10 gives k31_____. No i below 5000 has more than five digits, so the keys are distinct
        // and all the same length.
        std::u16string k = u"k";
        for (int n = i; n > 0; n /= 7)
            k += static_cast<char16_t>(u'0' + n % 7);
        k.resize(8, u'_');
        keys.push_back(k);
        ring.Add(k, (i & 1) != 0);
    }
    // Only the last 100 keys must be found, and every older one must be missing.
    std::set<std::u16string> recent(keys.end() - 100, keys.end());
    for (int i = 0; i < 5000; ++i) {
        bool v = false;
        const bool expected = recent.count(keys[i]) > 0;
        ASSERT_EQ(ring.Exists(keys[i], v), expected) << i;
    }
}

} // namespace
} // namespace kw
