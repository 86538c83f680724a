// A forgiving pull scanner over the XML parts of office documents: start and end tags by local
// name, attribute values and text runs with their entities decoded. It never reads outside its
// input and every call moves forward, so damaged markup ends the scan instead of looping.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kw {

enum TXmlTokenKind : std::uint8_t {
    xtText,  // characters between tags, entities still encoded
    xtStart, // a start tag, possibly self-closing
    xtEnd,   // an end tag
};

struct TXmlToken {
    TXmlTokenKind Kind = xtText;
    std::u16string_view Name;  // local name, namespace prefix dropped (tags only)
    std::u16string_view Attrs; // what follows the name inside a start tag
    std::u16string_view Text;  // raw characters (text only); CDATA comes through as text
    bool SelfClosing = false;
    bool Cdata = false;
};

class TXmlScanner {
public:
    explicit TXmlScanner(std::u16string_view Xml) : FXml(Xml) {}
    // The next token; false at the end of the input or at a tag that is never closed.
    // Comments, processing instructions and declarations are passed over.
    bool Next(TXmlToken& Token);
    // How far the scan has come, for callers that poll a budget by progress.
    size_t Position() const { return FPos; }

private:
    std::u16string_view FXml;
    size_t FPos = 0;
};

// The value of the attribute with this local name (with any prefix or none; with Prefixed, only
// with one), entities decoded; empty when the attribute is absent. Prefixed tells a slide's
// relationship "r:id" from its own "id".
std::u16string XmlAttribute(std::u16string_view Attrs, std::u16string_view LocalName, bool Prefixed = false);
bool HasXmlAttribute(std::u16string_view Attrs, std::u16string_view LocalName);

// Appends the text of a run with its entities and character references decoded.
void AppendXmlText(const TXmlToken& Token, std::u16string& Out);
void AppendXmlText(std::u16string_view Raw, std::u16string& Out);
// Appends s[i], or the entity or character reference starting there decoded, with i left on its
// last character. Each entity is decoded once, so "&amp;lt;" gives "&lt;".
void AppendXmlCharOrEntity(std::u16string_view s, size_t& i, std::u16string& Out);

} // namespace kw
