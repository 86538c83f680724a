// PDF text extraction, the entry point used by the content dispatch: finds the objects of the
// file, follows the page tree to the content streams and runs their text operators through each
// font's character map or encoding, inserting word spaces where the glyphs leave a gap.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kw {

// From extract/ExtractBudget.h, which callers include to make a budget and read the result. Only
// declared here so that the dispatch can name the entry point while it still includes the older
// process-wide search state, whose header clashes with that one.
class TExtractBudget;
struct TExtractText;

class TParser {
public:
    // Text of the PDF held in Bytes, words separated by single blanks, and why it ended: empty
    // text with esStopped when the search is stopping, the text so far with esTimeLimit when a
    // time limit cut the work, esNotThisFormat when the bytes hold no PDF object at all.
    TExtractText decodePDF(std::span<const std::uint8_t> Bytes, const TExtractBudget& Budget);
};

// Text of the PDF file at Path (at most the budget's document size is read); esUnreadable when
// the file cannot be read. Never throws.
TExtractText PdfText(const std::u16string& Path, const TExtractBudget& Budget);

// The same over bytes already in memory (tests and fuzzers use it directly). Never throws.
TExtractText PdfTextFromBytes(std::span<const std::uint8_t> Bytes, const TExtractBudget& Budget);

} // namespace kw
