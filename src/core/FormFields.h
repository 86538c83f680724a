// The search form's fields as one table: for each field its member, its key in the settings file,
// its key in a saved search, its name in the console's /NOSTART description, the box it depends on
// ("saved only when") and the rules by which each of those places reads and writes it. The
// settings catalogue, the saved searches and the description walk this table instead of keeping
// lists of their own, so that a new field is added in one place.
#pragma once

#include "core/SearchForm.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kw {

enum TFormFieldKind : unsigned char {
    ffFlag,     // a check box, or a pair of radio buttons
    ffText,     // an edit box
    ffNumber,   // an edit box the settings file keeps as a whole number
    ffLines,    // a memo, one entry a line
    ffSizeMode, // the size choice, stored with its switch: 0 off, 1 smaller, 2 larger, 3 equal
};

// Where, and with what, the settings file keeps a field.
enum TSettingsGroup : unsigned char {
    sgNone,          // not in the settings file
    sgOptionsPage,   // an option of the Settings page, saved with the window's options
    sgSearchOptions, // saved and loaded with "Save search options"
    sgLimits,        // the limit boxes, saved with every save
    sgMemo,          // a memo whose own option decides; the catalogue keeps it by its own rules
};

// How the places that keep a field treat it. The "gated" rules use the field's OnlyWhen box (and
// that box's own OnlyWhen, up the table): a gated save writes the value only while the box is on
// (a saved search writes the default instead, so that a reused slot keeps nothing of its earlier
// record), and a gated load takes the value only while the box, as just loaded, is on.
enum TFormFieldRule : std::uint16_t {
    frSettingsSaveGated = 1,
    frSettingsLoadGated = 2,
    frRecordSaveGated = 4,
    frRecordLoadGated = 8,
    frTrimmed = 16,            // written and read trimmed (both places)
    frSettingsNotBlank = 32,   // the settings file gets no text that is blank after trimming
    frSettingsNonZeroOn = 64,  // the settings file's flag is on for any positive number, not only 1
    frRecordReadTrimmed = 128, // a saved search's memo is read trimmed (start and exclude paths)
};

struct TFormField {
    std::string_view Member{}; // the name of the window's control and of the form's member
    TFormFieldKind Kind = ffFlag;
    // The form's member, as Kind says: Flag for ffFlag, Text for ffText and ffNumber, Lines for
    // ffLines, Choice for ffSizeMode (whose switch is OnlyWhen).
    bool TSearchForm::*Flag = nullptr;
    std::u16string TSearchForm::*Text = nullptr;
    std::vector<std::u16string> TSearchForm::*Lines = nullptr;
    TSizeChoice TSearchForm::*Choice = nullptr;

    TSettingsGroup Settings = sgNone;
    std::u16string_view SettingsKey{};
    std::uint8_t SettingsOrder = 0;  // the order in which its group is written to the settings file
    std::u16string_view RecordKey{}; // after "SavedSearch_Data_<slot>"; empty: not in saved searches
    std::uint8_t RecordOrder = 0;    // the order in which a saved search is written
    std::string_view CommandName{};  // the /NOSTART name; empty: not described
    bool TSearchForm::*OnlyWhen = nullptr;
    std::uint16_t Rules = 0;
    // A flag's /NOSTART words when they are not "1" and "0".
    std::u16string_view DescribeOn{}, DescribeOff{};
    // A saved search's default when it is not the form's initial value.
    std::u16string_view RecordDefault{};
    std::int64_t NumberMax = 0; // ffNumber: the largest value the settings file gives; 0: none

    bool Has(TFormFieldRule R) const { return (Rules & R) != 0; }
};

// Every field, in the form's order (the order of the /NOSTART description).
std::span<const TFormField> FormFields();

// The fields of a settings group in the order the settings file gets them, and the fields of a
// saved search in the order a record is written.
std::vector<const TFormField*> SettingsFields(TSettingsGroup Group);
std::vector<const TFormField*> RecordFields();

// The field of a member; null when the table has none.
const TFormField* FormFieldOf(std::vector<std::u16string> TSearchForm::*Lines);

// Whether a field's OnlyWhen box is on, and that box's own OnlyWhen, up the table. True without one.
bool FormFieldActive(const TSearchForm& Form, const TFormField& Field);

// A fresh form's value of the field: what loads fall back to and gated saved searches write.
const TSearchForm& InitialForm();

// The size mode's number (0 when the switch is off) and back.
int SizeModeCode(const TSearchForm& Form, const TFormField& Field);
void SetSizeMode(TSearchForm& Form, const TFormField& Field, std::int64_t Code);

} // namespace kw
