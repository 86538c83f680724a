// Outlook items saved as files (.msg, a compound file of property streams): the subject, the
// sender and the recipients, then the body, then the same for every message attached to it. The
// body is the plain text when the item has one, otherwise its compressed RTF body. The names of
// the attachments are given apart, to be listed like the names inside an archive.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "extract/ExtractBudget.h"

namespace kw {

struct TMsgContent {
    TExtractText Text;
    std::vector<std::u16string> Attachments; // file names, or display names when there are none
};

// esNotThisFormat when the bytes are no compound file with a message's properties; esDamaged,
// with what was found, when a compressed body breaks off.
TMsgContent MsgContentFromBytes(std::span<const std::uint8_t> Bytes, const TExtractBudget& Budget);

// The text and the attachments' names from one read of the file.
TMsgContent MsgContent(const std::u16string& Path, const TExtractBudget& Budget);
TExtractText MsgText(const std::u16string& Path, const TExtractBudget& Budget);
TExtractNames MsgAttachmentNames(const std::u16string& Path, const TExtractBudget& Budget);

// The RTF that a compressed-RTF property holds (LZFu, or stored uncompressed); false, with the
// bytes so far, when the data breaks off or is no such property.
bool DecompressRtf(std::span<const std::uint8_t> In, std::string& Out, const TExtractBudget& Budget);

} // namespace kw
