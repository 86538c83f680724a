// User-visible texts of the settings and saved searches, as an English default with its translation
// key; the window passes them through its translation lookup, the console prints the default.
#pragma once

#include <string_view>

namespace kw {

struct TUserMessage {
    std::string_view Key;
    std::u16string_view Text;
};

inline constexpr TUserMessage MsgCannotWrite{
    "Kwensa.error-cannot-write",
    u"Error: Failed to write settings to disk. Please ensure nothing is blocking disk write access, such "
    u"as an antivirus program."};
inline constexpr TUserMessage MsgCannotWriteNoAdmin{
    "Kwensa.error-cannot-write-noadmin",
    u"Error: Failed to write settings to disk. Please start the program with Right Click > Run As "
    u"Administrator and try again."};
inline constexpr TUserMessage MsgSettingsFileWarning{
    "Kwensa.options-settings-file-warning",
    u"Warning: Cannot use \"{1}\" settings file, because the program does not currently have access to "
    u"write to that file. You can probably fix this by running this program via Right-Click > \"Run As "
    u"Administrator\"."};

inline constexpr TUserMessage MsgDuplicateSavedSearch{
    "Kwensa.error-duplicate-saved-search",
    u"Error: A saved search with this name already exists! Please choose another name."};
// The prompt's key; its built-in English text is the one English users see.
inline constexpr TUserMessage MsgEnterSavedName{"Kwensa.please-enter-saved-name",
                                                u"Please enter a short name for this saved search."};
inline constexpr TUserMessage MsgSavedCaption{"Kwensa.button-saved", u"Saved searches"};
inline constexpr TUserMessage MsgSavedCaptionCount{"Kwensa.button-saved-x", u"Saved searches ({1})"};
inline constexpr TUserMessage MsgSavedTip{
    "Kwensa.tip-saved-search",
    u"Tip: A saved search allows you to quickly repeat a search of specific search terms from specific "
    u"search locations."};
inline constexpr TUserMessage MsgNoSavedSearches{
    "Kwensa.no-saved-searches",
    u"You don't have any saved searches. To save a search, run a search and the click the Save Search "
    u"button."};
inline constexpr TUserMessage MsgDelete{"Kwensa.button-delete", u"Delete"};
// Requests the window never makes (it re-prompts and lists only existing names), but a script can.
inline constexpr TUserMessage MsgUnknownSavedSearch{"Kwensa.error-unknown-saved-search",
                                                    u"Error: There is no saved search named \"{1}\"."};
inline constexpr TUserMessage MsgSavedNameLength{
    "Kwensa.error-saved-name-length", u"Error: The name of a saved search must have 4 to 99 characters."};

} // namespace kw
