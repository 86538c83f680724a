// Multi-term substring matching: the answer kind shared by every matcher, term classification,
// the small bucketed matcher for a handful of terms and the keyword automaton for many.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

enum TMatchKind : std::uint8_t { Match_None, Match_Search, Match_Ignore };

// '/.../' longer than two characters.
bool IsRegExTerm(std::u16string_view s);
// Contains "*" or "?" and is not a regular-expression term.
bool IsMaskTerm(std::u16string_view s);

// Contract of every matcher: terms are case-insensitive substrings of Str (folded per code unit
// through LowerCaseTable). An empty Str gives Match_None; any ignore term gives Match_Ignore; OR
// mode needs one search term, AND mode every search term (AND without search terms acts as OR).
class TSearchMachine {
public:
    virtual ~TSearchMachine() = default;
    virtual TMatchKind Match(std::u16string_view Str) = 0;
    // The term (lower-cased) of the most recent hit; valid while the machine lives.
    std::u16string_view MatchStr() const { return matchStr; }

protected:
    std::u16string_view matchStr;
};

// For a few terms: one chain of terms per bucket (low byte of the folded first character).
class TQuickPosSearch final : public TSearchMachine {
public:
    TQuickPosSearch(const std::vector<std::u16string>& positiveList,
                    const std::vector<std::u16string>& negativeList, bool LogicModeOR);
    TMatchKind Match(std::u16string_view Str) override;

private:
    struct TListItem {
        std::u16string Str;
        std::int32_t next;
        std::int32_t index; // position among the positive terms, -1 for negative terms
        bool isNegative;
    };
    void AddTerm(std::u16string_view term, bool isNegative, std::int32_t index);
    bool TermMatchesAt(const std::u16string& term, std::u16string_view Str, std::size_t p) const;

    bool FAndMode;
    std::vector<TListItem> list;
    std::array<std::int32_t, 256> listDir;
    std::int32_t positiveCount = 0;
    std::int32_t negativeCount = 0;
    // AND mode: per positive term the number of the Match call that last found it, so that a call
    // starts without clearing anything.
    std::vector<std::uint32_t> found;
    std::uint32_t callNo = 0;
};

// Keyword automaton over the low byte of each folded character; hits are verified against the
// folded input whenever a character at or above U+0100 is involved. Once built, every node's link
// table holds the complete transition for every low byte (failure steps folded in), so matching
// costs one table read per character whatever the number of terms. Indices are 32-bit: a large
// term list may need far more than 65,535 nodes.
class TSearchStateMachine final : public TSearchMachine {
public:
    TSearchStateMachine(const std::vector<std::u16string>& positiveList,
                        const std::vector<std::u16string>& negativeList, bool LogicModeOR);
    TMatchKind Match(std::u16string_view Str) override;

    std::size_t NodeCount() const { return nodes.size(); }

private:
    enum TNodeType : std::uint8_t { Node, PositiveMatch, NegativeMatch };
    struct TNode {
        TNodeType mode = Node;        // whether at least one term ends here
        std::uint32_t firstTerm = 0;  // first entry in ends (1-based); 0 = none
        std::uint32_t suffixLink = 1; // longest proper suffix that is a trie path
        std::uint32_t outputLink = 0; // nearest node on the suffix chain where a term ends
        std::uint32_t firstHit = 0;   // this node when a term ends here, else outputLink
        std::uint32_t parent = 0;
    };
    // Set in a link entry whose target node has a term ending on it or on its output chain.
    static constexpr std::uint32_t kHitFlag = 0x80000000u;
    struct TTermEnd {
        std::uint32_t term; // index into termsPositive / termsNegative
        std::uint32_t next; // next entry of the same node (1-based); 0 = end
        bool negative;
    };

    void InsertTerm(const std::u16string& term, std::uint32_t idx, bool negative);
    std::uint32_t AddTransition(std::uint32_t node, char16_t ch);
    // A node with an empty table of its own.
    std::uint32_t AddNode(std::uint32_t parent);
    // Node n owns the n-th table.
    std::size_t Slot(std::uint32_t node, char16_t ch) const {
        return std::size_t(node) * width + classOf[ch & 0xFF];
    }
    void BuildSuffixLinks();
    static bool VerifyTerm(std::u16string_view Str, std::size_t end, const std::u16string& term);

    bool FAndMode;
    bool hasNegative = false;
    bool asciiMode = true;
    std::vector<TNode> nodes;
    // One table of `width` entries per node, all in one block; column classOf[low byte].
    std::vector<std::uint32_t> links;
    std::array<std::uint16_t, 256> classOf{};
    std::uint32_t width = 1;
    std::vector<TTermEnd> ends;
    std::vector<std::u16string> termsPositive;
    std::vector<std::u16string> termsNegative;
    // AND mode: per search term the number of the Match call that last found it.
    std::vector<std::uint32_t> matchItems;
    std::uint32_t callNo = 0;
};

// The facade the engine uses: the small matcher for up to seven terms, the automaton for more.
class TStringSearchEngine {
public:
    TStringSearchEngine(const std::vector<std::u16string>& ASearchTerms,
                        const std::vector<std::u16string>& AIgnoreTerms, bool LogicModeOR);
    TMatchKind HasMatch(std::u16string_view Str) { return searchMachine->Match(Str); }
    std::u16string_view MatchStr() const { return searchMachine->MatchStr(); }

private:
    std::unique_ptr<TSearchMachine> searchMachine;
};

} // namespace kw
