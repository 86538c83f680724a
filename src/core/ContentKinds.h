// The kinds of content a search can look into: the word /In: takes for each, the search form's box,
// the kind the workers are given, and the extensions each covers. The dispatch, the /In: parse and
// the extension box's completion all read their lists here, so that a new extension is added once.
#pragma once

#include "core/SearchForm.h"
#include "core/SearchTypes.h"

#include <span>
#include <string_view>

namespace kw {

struct TContentKind {
    TSearchInsideFile Kind;
    std::u16string_view Name; // the word of /In:
    bool TSearchForm::*Box;
    bool ByName; // an archive, searched by the names inside it rather than by text
    // Extensions, lower case, without the dot; the first is the one the kind is known by. Empty for
    // text files, whose extensions are the user's own list.
    std::span<const std::u16string_view> Extensions;
};

// Every kind, in the order of the Search page.
std::span<const TContentKind> ContentKinds();

// The kind /In: means by a word: a kind's name or one of its extensions, ignoring case. Null when
// the word means none.
const TContentKind* ContentKindNamed(std::u16string_view Word);

// The kind that covers an extension (lower case, without the dot); text files are not included.
const TContentKind* ContentKindOfExtension(std::u16string_view Ext);

// Whether any content kind's box is on.
bool AnyContentKind(const TSearchForm& Form);

} // namespace kw
