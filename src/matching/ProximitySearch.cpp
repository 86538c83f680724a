// Proximity matching: in AND mode every pair of different terms must occur at most N words apart.
//
// The terms are found with a keyword automaton over the low byte of each lower-cased character
// (characters that share a low byte share a path, and a hit is verified whenever a character at or
// above U+0100 is involved). Every node's link table is completed into a full transition table
// whose entries also flag the nodes where a term ends, so the walk costs one lookup per character.
// Indices are 32-bit: a term list may need more than 65,535 nodes.
#include "matching/ProximitySearch.h"

#include <cstdint>
#include <limits>
#include <unordered_set>

#include "core/CaseFolding.h"

namespace kw {
namespace {

// White space separates words; punctuation belongs to them. Extracted document text breaks
// lines with CR LF and tabs, and words on either side of a line break are neighbours.
bool IsWordSeparator(char16_t c) {
    if (c <= 32) return (0x100003E00ull >> c) & 1; // blank, tab, LF, VT, FF, CR
    if (c < 0x85) return false;
    switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

constexpr std::uint32_t NoNode = 0; // the root is node 0 and never ends a term

} // namespace

struct TProximitySearch::TImpl {
    struct TNode {
        std::uint32_t Fail = 0;   // longest proper suffix that is a path of the trie
        std::uint32_t Output = 0; // next node on the fail chain that ends a term; 0 = none
        std::int32_t FirstTerm = -1;
    };
    // 256 entries per node: the next node, with HitFlag set when a term ends there or on its
    // fail chain.
    static constexpr std::uint32_t HitFlag = 0x80000000u;

    // Occurrence words of one term during a call, oldest first, at most one per word.
    struct TTermState {
        std::int64_t LastWord;
        std::vector<std::int64_t> Words;
        std::size_t Head;
    };

    std::vector<TNode> Nodes;
    std::vector<std::uint32_t> Links;
    std::vector<std::u16string> Terms;
    std::vector<std::int32_t> NextTerm; // next term ending at the same node
    std::vector<bool> TermWide;         // a term character at or above U+0100
    std::int64_t Lo = 1, Hi = 1;        // accepted word distances between two terms

    std::vector<TTermState> State;
    std::int64_t Remaining = 0;
    std::vector<std::uint8_t> PairFlags;       // T x T, for small term lists
    std::vector<std::uint32_t> PairsSet;       // flags to clear before the next call
    std::unordered_set<std::uint64_t> PairSet; // for large term lists
    bool SmallPairs = true;

    void Insert(const std::u16string& term, std::int32_t idx);
    void Complete();
    bool Verify(std::u16string_view s, std::size_t end, const std::u16string& term) const;
    bool MarkPair(std::uint32_t a, std::uint32_t b);
    bool Hit(std::uint32_t term, std::int64_t word);
    void Trim(TTermState& st, std::int64_t word) const;
    bool Match(std::u16string_view s, std::size_t* End);
};

void TProximitySearch::TImpl::Insert(const std::u16string& term, std::int32_t idx) {
    std::uint32_t node = 0;
    for (char16_t c : term) {
        const std::size_t slot = std::size_t{node} * 256 + (c & 0xFF);
        if (Links[slot] == NoNode) {
            Links[slot] = static_cast<std::uint32_t>(Nodes.size());
            Nodes.emplace_back();
            Links.resize(Links.size() + 256, NoNode);
        }
        node = Links[slot];
    }
    NextTerm[idx] = Nodes[node].FirstTerm;
    Nodes[node].FirstTerm = idx;
}

// Breadth first, so that a node's fail target and its completed table exist before the node.
void TProximitySearch::TImpl::Complete() {
    std::vector<std::uint32_t> queue{0};
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const std::uint32_t u = queue[q];
        const std::uint32_t fail = Nodes[u].Fail;
        if (u != 0) Nodes[u].Output = Nodes[fail].FirstTerm >= 0 ? fail : Nodes[fail].Output;
        std::uint32_t* table = &Links[std::size_t{u} * 256];
        const std::uint32_t* failTable = &Links[std::size_t{fail} * 256];
        for (std::size_t b = 0; b < 256; ++b) {
            const std::uint32_t viaFail = u == 0 ? 0 : failTable[b];
            if (table[b] == NoNode) {
                table[b] = viaFail;
            } else {
                Nodes[table[b]].Fail = viaFail;
                queue.push_back(table[b]);
            }
        }
    }
    for (std::uint32_t& next : Links)
        if (Nodes[next].FirstTerm >= 0 || Nodes[next].Output != NoNode) next |= HitFlag;
}

bool TProximitySearch::TImpl::Verify(std::u16string_view s, std::size_t end,
                                     const std::u16string& term) const {
    const std::size_t start = end + 1 - term.size();
    for (std::size_t k = 0; k < term.size(); ++k)
        if (LowerCaseTable[s[start + k]] != term[k]) return false;
    return true;
}

// Drops occurrences that can no longer pair with a later word: one that is out of reach, and
// one that a newer occurrence, itself far enough away, replaces.
void TProximitySearch::TImpl::Trim(TTermState& st, std::int64_t word) const {
    while (st.Words.size() - st.Head >= 2 && st.Words[st.Head + 1] <= word - Lo)
        ++st.Head;
    if (st.Head < st.Words.size() && st.Words[st.Head] < word - Hi) ++st.Head;
    if (st.Head > 32 && st.Head * 2 > st.Words.size()) {
        st.Words.erase(st.Words.begin(), st.Words.begin() + static_cast<std::ptrdiff_t>(st.Head));
        st.Head = 0;
    }
}

bool TProximitySearch::TImpl::MarkPair(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    if (SmallPairs) {
        const std::uint32_t idx = a * static_cast<std::uint32_t>(Terms.size()) + b;
        if (PairFlags[idx]) return false;
        PairFlags[idx] = 1;
        PairsSet.push_back(idx);
        return true;
    }
    return PairSet.insert((std::uint64_t{a} << 32) | b).second;
}

bool TProximitySearch::TImpl::Hit(std::uint32_t term, std::int64_t word) {
    TTermState& st = State[term];
    if (st.LastWord == word) return false; // this word was handled for the term already
    st.LastWord = word;
    if (Terms.size() == 1) return true;
    for (std::uint32_t other = 0; other < Terms.size(); ++other) {
        if (other == term) continue;
        TTermState& os = State[other];
        if (os.Head == os.Words.size()) continue;
        Trim(os, word);
        if (os.Head < os.Words.size() && os.Words[os.Head] <= word - Lo && MarkPair(term, other) &&
            --Remaining == 0)
            return true;
    }
    st.Words.push_back(word);
    Trim(st, word);
    return false;
}

bool TProximitySearch::TImpl::Match(std::u16string_view s, std::size_t* End) {
    if (s.empty() || Terms.empty()) return false;
    if (Terms.size() > 1 && Hi < Lo) return false; // no distance satisfies both limits
    for (TTermState& st : State) {
        st.LastWord = std::numeric_limits<std::int64_t>::min();
        st.Words.clear();
        st.Head = 0;
    }
    for (std::uint32_t idx : PairsSet)
        PairFlags[idx] = 0;
    PairsSet.clear();
    PairSet.clear();
    const auto t = static_cast<std::int64_t>(Terms.size());
    Remaining = t * (t - 1) / 2;

    std::uint32_t node = 0;
    std::int64_t word = 0;
    bool atWordStart = true;
    std::size_t wideEnd = 0; // one past the last character whose lower-case form is >= U+0100
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        const bool sep = IsWordSeparator(c);
        word += static_cast<std::int64_t>(atWordStart & !sep); // branch-free: word lengths vary
        atWordStart = sep;
        const char16_t lc = LowerCaseTable[c];
        if (lc >= 0x100) wideEnd = i + 1;
        const std::uint32_t next = Links[std::size_t{node} * 256 + (lc & 0xFF)];
        node = next & ~HitFlag;
        if (!(next & HitFlag)) continue;
        for (std::uint32_t n = Nodes[node].FirstTerm >= 0 ? node : Nodes[node].Output; n != NoNode;
             n = Nodes[n].Output) {
            for (std::int32_t term = Nodes[n].FirstTerm; term >= 0; term = NextTerm[term]) {
                const std::u16string& text = Terms[term];
                const bool exact = !TermWide[term] && wideEnd + text.size() <= i + 1;
                if ((exact || Verify(s, i, text)) && Hit(static_cast<std::uint32_t>(term), word)) {
                    if (End) *End = i + 1;
                    return true;
                }
            }
        }
    }
    return false;
}

TProximitySearch::TProximitySearch(const std::vector<std::u16string>& Terms, int MinDist, int MaxDist)
    : FImpl(std::make_unique<TImpl>()) {
    TImpl& m = *FImpl;
    // MinDist and MaxDist count the words between two terms; Lo and Hi the step from one to the
    // other. Equal terms are one term, and an empty term is no constraint at all.
    const std::int64_t minDist = MinDist < 0 ? 0 : MinDist;
    m.Lo = minDist + 1;
    m.Hi = static_cast<std::int64_t>(MaxDist) + 1;
    std::unordered_set<std::u16string> seen;
    for (const std::u16string& term : Terms) {
        std::u16string lower = LowerCase(term);
        if (!lower.empty() && seen.insert(lower).second) m.Terms.push_back(std::move(lower));
    }
    m.Nodes.emplace_back();
    m.Links.assign(256, NoNode);
    m.NextTerm.assign(m.Terms.size(), -1);
    for (std::size_t i = 0; i < m.Terms.size(); ++i) {
        m.Insert(m.Terms[i], static_cast<std::int32_t>(i));
        bool wide = false;
        for (char16_t c : m.Terms[i])
            wide = wide || c >= 0x100;
        m.TermWide.push_back(wide);
    }
    m.Complete();
    m.State.resize(m.Terms.size());
    m.SmallPairs = m.Terms.size() <= 1024;
    if (m.SmallPairs) m.PairFlags.assign(m.Terms.size() * m.Terms.size(), 0);
}

TProximitySearch::~TProximitySearch() = default;

bool TProximitySearch::HasMatch(std::u16string_view Str) {
    return HasMatch(Str, nullptr);
}

bool TProximitySearch::HasMatch(std::u16string_view Str, std::size_t* End) {
    try {
        return FImpl->Match(Str, End);
    } catch (...) {
        return false; // out of memory for the scratch lists: no match rather than a failed walk
    }
}

} // namespace kw
