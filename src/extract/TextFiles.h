// Plain text files: read whole (small files the program writes itself) or searched piece by
// piece (files of any size the user searches by content), so memory stays flat whatever the
// file's size and the per-file time limit is honoured inside one file.
#pragma once

#include <cstddef>
#include <string>

#include "core/SearchTypes.h"
#include "extract/ExtractBudget.h"

namespace kw {

class TByteSource;
class TSearchEngine;

// The whole file as text: a byte-order mark picks UTF-8 or UTF-16; without one, valid UTF-8 is
// read as UTF-8 and anything else as Windows-1252. Drive-letter and UNC paths alike. Empty on
// any error.
std::u16string ReadTextFile(const std::u16string& Path);

struct TTextFileMatch {
    bool Match = false;
    TExtractStatus Status = esOk;
};

// Bytes read at a time; the text of one piece plus the overlap is what memory holds.
inline constexpr std::size_t TextPieceBytes = 4 * 1024 * 1024;

// Whether the file's text matches Engine, decoded as ReadTextFile decodes it. The text is read
// in pieces of PieceBytes; each piece is searched together with the end of the one before it (at
// least as long as the longest term, and starting at a word), so a term that crosses a piece
// border is still found and proximity sees whole words. An ignore term anywhere ends the search
// with no match; without ignore terms the first hit ends it. AND terms must lie within one piece
// and its overlap: a file no larger than one piece behaves exactly as if read whole.
// The budget is checked before every piece; when it runs out, Status says why and Match tells
// what the part read gave. Hit, when given, receives the first hit and its line number, worked
// out from the piece in which the file first matched; the line breaks of the pieces let go are
// counted only then.
TTextFileMatch SearchTextFile(const std::u16string& Path, TSearchEngine& Engine, const TExtractBudget& Budget,
                              std::size_t PieceBytes = TextPieceBytes, TContentHit* Hit = nullptr);

// The same search over any byte source, read front to back: the file's own, or bytes in memory.
TTextFileMatch SearchText(TByteSource& Source, TSearchEngine& Engine, const TExtractBudget& Budget,
                          std::size_t PieceBytes = TextPieceBytes, TContentHit* Hit = nullptr);

} // namespace kw
