#pragma once

#include <string>
#include <string_view>

// What the program says about its settings files, in its own words, for the
// window and the web page alike. NAME is the file's name as the front end
// knows it (the window's whole path, the page's file name).

inline constexpr std::string_view kUntitledName = "UNTITLED.OM7";
// The window's title is this followed by the file's name.
inline constexpr std::string_view kTitlePrefix = "XR OM7000 Configuration Utility - ";

// Asked before New and Exit, and before Open.
inline constexpr std::string_view kSaveQuestion = "Save configuration?";
inline constexpr std::string_view kSaveChangesQuestion = "Save changes to configuration?";

std::string readMessage(std::string_view name);       // "Configuration read from NAME"
std::string readErrorMessage(std::string_view name);  // "Error - could not read from NAME"
std::string savedMessage(std::string_view name);      // "Configuration saved to NAME"
std::string writeErrorMessage(std::string_view name); // "Error - could not write to NAME"

// Said after readMessage when the file held fewer than the 76 bytes of a
// settings file (`bytes` of them): what it held and that the settings past
// its end kept the values they had. The empty text for a whole file.
std::string shortFileNote(std::size_t bytes);

// What another program did to a settings file after the front end read or
// saved it, as found when it saves again.
// Created: the name held nothing when read, and holds a file now.
enum class FileChange { None, Changed, Replaced, Removed, Created };

// Asked before a save would overwrite that change, Yes writes the settings
// anyway: "NAME has been changed by another program since it was opened.
// Replace it with these settings?" (or "since it was last saved", after a
// save). The name's middle gives way to "..." where the whole question
// would pass kLongestMessage, so the question itself is always there.
std::string fileChangedQuestion(std::string_view name, FileChange change, bool sinceSave);

// The title of a message box of each kind.
enum class MessageKind { Information, Warning, Critical };
constexpr std::string_view messageTitle(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return "Warning";
    case MessageKind::Critical:
        return "Error";
    default:
        return "Information";
    }
}

// Every text the program shows is a short string: at most this many UTF-16
// code units, as the window's message boxes count them.
inline constexpr std::size_t kLongestMessage = 255;

// `text` (UTF-8) cut to kLongestMessage UTF-16 code units; a character that
// would straddle the cut is left out whole.
std::string shortMessage(std::string_view text);
