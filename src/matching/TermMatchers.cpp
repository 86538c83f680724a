// The two multi-term matchers and their facade.
#include "matching/TermMatchers.h"

#include "core/CaseFolding.h"

#include <algorithm>
#include <deque>
#include <stdexcept>

namespace kw {

bool IsRegExTerm(std::u16string_view s) {
    return s.size() > 2 && s.front() == u'/' && s.back() == u'/';
}

bool IsMaskTerm(std::u16string_view s) {
    return !IsRegExTerm(s) && s.find_first_of(u"*?") != std::u16string_view::npos;
}

namespace {

// Starts a new Match call over per-term stamps; the stamps are cleared only when the counter wraps.
std::uint32_t NextCall(std::vector<std::uint32_t>& stamps, std::uint32_t& call) {
    if (++call == 0) {
        std::fill(stamps.begin(), stamps.end(), 0);
        call = 1;
    }
    return call;
}

} // namespace

// ---- TQuickPosSearch ----------------------------------------------------------------------------

TQuickPosSearch::TQuickPosSearch(const std::vector<std::u16string>& positiveList,
                                 const std::vector<std::u16string>& negativeList, bool LogicModeOR) {
    listDir.fill(-1);
    for (const std::u16string& t : positiveList)
        if (!t.empty()) AddTerm(t, false, positiveCount++);
    for (const std::u16string& t : negativeList)
        if (!t.empty()) {
            AddTerm(t, true, -1);
            ++negativeCount;
        }
    // AND without search terms behaves as OR.
    FAndMode = !LogicModeOR && positiveCount > 0;
    if (FAndMode) found.assign(positiveCount, 0);
}

// The bucket is the low byte of the folded first character, and Match folds the input before
// picking a bucket, so every letter is found in either case, not only A-Z.
void TQuickPosSearch::AddTerm(std::u16string_view term, bool isNegative, std::int32_t index) {
    TListItem item{LowerCase(term), -1, index, isNegative};
    const unsigned bucket = item.Str[0] & 0xFF;
    const std::int32_t at = static_cast<std::int32_t>(list.size());
    list.push_back(std::move(item));
    if (listDir[bucket] < 0) {
        listDir[bucket] = at;
    } else {
        std::int32_t e = listDir[bucket];
        while (list[e].next >= 0)
            e = list[e].next;
        list[e].next = at;
    }
}

bool TQuickPosSearch::TermMatchesAt(const std::u16string& term, std::u16string_view Str,
                                    std::size_t p) const {
    if (Str.size() - p < term.size()) return false;
    for (std::size_t k = 0; k < term.size(); ++k)
        if (term[k] != LowerCaseTable[Str[p + k]]) return false;
    return true;
}

TMatchKind TQuickPosSearch::Match(std::u16string_view Str) {
    if (Str.empty()) return Match_None;
    std::int32_t remaining = positiveCount;
    const std::uint32_t call = FAndMode ? NextCall(found, callNo) : 0;
    bool hit = false;
    for (std::size_t p = 0; p < Str.size(); ++p) {
        for (std::int32_t e = listDir[LowerCaseTable[Str[p]] & 0xFF]; e >= 0; e = list[e].next) {
            const TListItem& item = list[e];
            if (!TermMatchesAt(item.Str, Str, p)) continue;
            matchStr = item.Str;
            if (item.isNegative) return Match_Ignore;
            if (FAndMode) {
                if (found[item.index] != call) {
                    found[item.index] = call;
                    if (--remaining == 0 && negativeCount == 0) return Match_Search;
                }
            } else {
                if (negativeCount == 0) return Match_Search;
                hit = true;
            }
        }
    }
    if (FAndMode) return remaining == 0 ? Match_Search : Match_None;
    return hit ? Match_Search : Match_None;
}

// ---- TSearchStateMachine ------------------------------------------------------------------------

TSearchStateMachine::TSearchStateMachine(const std::vector<std::u16string>& positiveList,
                                         const std::vector<std::u16string>& negativeList, bool LogicModeOR) {
    for (const std::u16string& t : positiveList)
        if (!t.empty()) termsPositive.push_back(LowerCase(t));
    for (const std::u16string& t : negativeList)
        if (!t.empty()) termsNegative.push_back(LowerCase(t));
    // Only the low bytes that occur in some term get a column of their own; every other byte
    // shares column 0, which always leads back to the root. A few terms thus need a few dozen
    // columns instead of 256, and the tables stay in the fastest cache.
    for (const auto* list : {&termsPositive, &termsNegative})
        for (const std::u16string& t : *list)
            for (char16_t ch : t)
                if (classOf[ch & 0xFF] == 0) classOf[ch & 0xFF] = static_cast<std::uint16_t>(width++);
    // Node 0 and its table are reserved and mean "none"; node 1 is the root.
    AddNode(0);
    AddNode(0);
    for (std::uint32_t i = 0; i < termsPositive.size(); ++i)
        InsertTerm(termsPositive[i], i, false);
    for (std::uint32_t i = 0; i < termsNegative.size(); ++i)
        InsertTerm(termsNegative[i], i, true);
    BuildSuffixLinks();
    hasNegative = !termsNegative.empty();
    FAndMode = !LogicModeOR && !termsPositive.empty();
    if (FAndMode) matchItems.assign(termsPositive.size(), 0);
}

std::uint32_t TSearchStateMachine::AddNode(std::uint32_t parent) {
    // Entries hold table starts below the hit flag.
    if (links.size() + width > kHitFlag) throw std::length_error("too many search terms");
    links.resize(links.size() + width, 0);
    nodes.emplace_back();
    nodes.back().parent = parent;
    return static_cast<std::uint32_t>(nodes.size() - 1);
}

std::uint32_t TSearchStateMachine::AddTransition(std::uint32_t node, char16_t ch) {
    if (ch >= 256) asciiMode = false;
    const std::size_t slot = Slot(node, ch);
    if (links[slot] == 0) {
        const std::uint32_t child = AddNode(node);
        links[slot] = child;
    }
    return links[slot];
}

// Characters that share their low byte ("a" and "š") share a path, and so may terms; every term
// ending at a node is kept, and verification tells them apart.
void TSearchStateMachine::InsertTerm(const std::u16string& term, std::uint32_t idx, bool negative) {
    std::uint32_t node = 1;
    for (char16_t ch : term)
        node = AddTransition(node, ch);
    ends.push_back({idx, nodes[node].firstTerm, negative});
    nodes[node].firstTerm = static_cast<std::uint32_t>(ends.size());
    if (negative)
        nodes[node].mode = NegativeMatch;
    else if (nodes[node].mode == Node)
        nodes[node].mode = PositiveMatch;
}

// Breadth first, so that the tables of a node's suffix link are complete before the node needs
// them: a slot without a child takes the suffix link's transition, which turns the trie into a
// complete transition table. A trie child is told from such a borrowed entry by its parent.
void TSearchStateMachine::BuildSuffixLinks() {
    std::deque<std::uint32_t> queue;
    const std::size_t root = width; // node 1's table
    for (std::size_t col = 0; col < width; ++col) {
        const std::uint32_t v = links[root + col];
        if (v == 0) {
            links[root + col] = 1;
            continue;
        }
        nodes[v].suffixLink = 1;
        nodes[v].outputLink = 0;
        nodes[v].firstHit = nodes[v].mode != Node ? v : 0;
        queue.push_back(v);
    }
    while (!queue.empty()) {
        const std::uint32_t u = queue.front();
        queue.pop_front();
        const std::size_t own = std::size_t{u} * width;
        const std::size_t fallback = std::size_t{nodes[u].suffixLink} * width;
        for (std::size_t col = 0; col < width; ++col) {
            const std::uint32_t v = links[own + col];
            if (v == 0 || nodes[v].parent != u) {
                links[own + col] = links[fallback + col];
                continue;
            }
            const std::uint32_t link = links[fallback + col];
            nodes[v].suffixLink = link;
            nodes[v].outputLink = nodes[link].mode != Node ? link : nodes[link].outputLink;
            nodes[v].firstHit = nodes[v].mode != Node ? v : nodes[v].outputLink;
            queue.push_back(v);
        }
    }
    // Entries become the start of the target's table, so that a step needs no multiplication.
    for (std::size_t i = width; i < links.size(); ++i) {
        const std::uint32_t v = links[i];
        links[i] = v * width | (nodes[v].firstHit != 0 ? kHitFlag : 0);
    }
}

bool TSearchStateMachine::VerifyTerm(std::u16string_view Str, std::size_t end, const std::u16string& term) {
    const std::size_t start = end + 1 - term.size();
    for (std::size_t k = 0; k < term.size(); ++k)
        if (term[k] != LowerCaseTable[Str[start + k]]) return false;
    return true;
}

TMatchKind TSearchStateMachine::Match(std::u16string_view Str) {
    if (Str.empty()) return Match_None;
    std::size_t remaining = termsPositive.size();
    const std::uint32_t call = FAndMode ? NextCall(matchItems, callNo) : 0;
    TMatchKind result = Match_None;
    std::uint32_t at = width; // the root's table
    unsigned bits = 0;
    const std::uint32_t* const table = links.data();
    for (std::size_t i = 0; i < Str.size(); ++i) {
        // Walking the folded input (rather than linking both cases into the tables) also
        // serves characters whose lower case is not their own slot, such as the Kelvin sign.
        const char16_t c = LowerCaseTable[Str[i]];
        bits |= c;
        // The entry holds where the next table starts and whether a term ends there, so the
        // common step costs one dependent read.
        const std::uint32_t next = table[at + classOf[c & 0xFF]];
        at = next & ~kHitFlag;
        if ((next & kHitFlag) == 0) continue;
        for (std::uint32_t n = nodes[at / width].firstHit; n != 0; n = nodes[n].outputLink) {
            const bool trusted = bits < 256 && asciiMode;
            for (std::uint32_t e = nodes[n].firstTerm; e != 0; e = ends[e - 1].next) {
                const TTermEnd& te = ends[e - 1];
                const std::u16string& term = te.negative ? termsNegative[te.term] : termsPositive[te.term];
                if (!trusted && !VerifyTerm(Str, i, term)) continue;
                matchStr = term;
                if (te.negative) return Match_Ignore;
                if (FAndMode) {
                    if (matchItems[te.term] != call) {
                        matchItems[te.term] = call;
                        if (--remaining == 0 && !hasNegative) return Match_Search;
                    }
                } else {
                    result = Match_Search;
                    if (!hasNegative) return Match_Search;
                }
            }
        }
    }
    if (FAndMode) return remaining == 0 ? Match_Search : Match_None;
    return result;
}

// ---- TStringSearchEngine ------------------------------------------------------------------------

TStringSearchEngine::TStringSearchEngine(const std::vector<std::u16string>& ASearchTerms,
                                         const std::vector<std::u16string>& AIgnoreTerms, bool LogicModeOR) {
    if (ASearchTerms.size() + AIgnoreTerms.size() >= 8)
        searchMachine = std::make_unique<TSearchStateMachine>(ASearchTerms, AIgnoreTerms, LogicModeOR);
    else
        searchMachine = std::make_unique<TQuickPosSearch>(ASearchTerms, AIgnoreTerms, LogicModeOR);
}

} // namespace kw
