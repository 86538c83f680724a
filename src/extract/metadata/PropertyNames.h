// Display names of the properties the metadata search reports, the property keys our readers
// give values for, and the text of a value.
#pragma once

#include "extract/metadata/MetaDataTypes.h"

#include <optional>
#include <string>
#include <string_view>

namespace kw {

// "F29F85E0-4FF9-1068-AB91-08002B27B3D9" (no braces) to a key; nullopt when malformed.
std::optional<TPropertyKey> ParsePropertyKey(std::string_view Guid, std::uint32_t Pid);
// "{F29F85E0-4FF9-1068-AB91-08002B27B3D9}", upper-case hexadecimal.
std::u16string GuidText(const TPropertyKey& Key);

// Fills the display-name dictionary once; later calls do nothing. Safe to call from several
// threads, though the program calls it once at start-up.
void BuildPropertyNames();
// The display name of Key, or "{GUID}/number" when it has none (or the dictionary is not built).
std::u16string PropertyName(const TPropertyKey& Key);

// The value as text: decimal integers, "True"/"False", strings, ["a","b"] for string lists,
// file times as local "yyyy-mm-dd hh:nn:ss" (through ToLocal, or the C library's local time when
// it is null), and "UNSUPPORTED_TYPE(n)" for any other type.
std::u16string PropValueToText(const TPropValue& Value, TFileTimeToLocal ToLocal = nullptr);

// Wall-clock parts of a file time taken as it stands (no zone conversion); false when it lies
// outside years 1601..9999.
bool FileTimeToParts(std::int64_t FileTime, TDateTimeParts& Out);
// The file time of a wall-clock time; used for dates that files store as text.
std::int64_t PartsToFileTime(const TDateTimeParts& Parts);

// The keys our readers fill.
namespace pk {
extern const TPropertyKey Title, Subject, Author, Keywords, Comment, Template, LastAuthor, RevisionNumber,
    ApplicationName, DateCreated, DateSaved, PageCount, WordCount, CharCount, Category, Manager, Company,
    Copyright, CameraManufacturer, CameraModel, CameraSerial, Orientation, DateTaken, Artist, AlbumTitle,
    AlbumArtist, Year, Genre, Lyrics, Composer, Publisher, Subtitle, TrackNumber;
}

} // namespace kw
