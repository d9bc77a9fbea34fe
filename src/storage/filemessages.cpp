#include "filemessages.h"

#include "filelayout.h"

std::string readMessage(std::string_view name)
{
    return "Configuration read from " + std::string(name);
}

std::string shortFileNote(std::size_t bytes)
{
    if (bytes >= kSettingsFileSize)
        return {};
    if (bytes == 0)
        return "The file was empty: every setting kept the value it had.";
    return "Only " + std::to_string(bytes) + " of the " + std::to_string(kSettingsFileSize) +
           " bytes of a settings file were in it: the settings past them kept the values they had.";
}

std::string readErrorMessage(std::string_view name)
{
    return "Error - could not read from " + std::string(name);
}

std::string savedMessage(std::string_view name)
{
    return "Configuration saved to " + std::string(name);
}

std::string writeErrorMessage(std::string_view name)
{
    return "Error - could not write to " + std::string(name);
}

namespace {

// The UTF-8 bytes of the character that starts with `lead`.
std::size_t charBytes(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Four UTF-8 bytes are two UTF-16 units (a surrogate pair).
std::size_t charUnits(std::size_t bytes)
{
    return bytes == 4 ? 2 : 1;
}

// Where `text` holds at most `limit` UTF-16 units from its start: the
// length in bytes, a character that would straddle the limit left out.
std::size_t fittingBytes(std::string_view text, std::size_t limit)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t bytes = charBytes(static_cast<unsigned char>(text[i]));
        if (units + charUnits(bytes) > limit)
            return i;
        units += charUnits(bytes);
        i += bytes;
    }
    return text.size();
}

std::size_t unitsOf(std::string_view text)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t bytes = charBytes(static_cast<unsigned char>(text[i]));
        units += charUnits(bytes);
        i += bytes;
    }
    return units;
}

// The last characters of `text` that fit in `limit` UTF-16 units.
std::string_view tailWithin(std::string_view text, std::size_t limit)
{
    std::size_t units = unitsOf(text);
    std::size_t i = 0;
    while (i < text.size() && units > limit) {
        const std::size_t bytes = charBytes(static_cast<unsigned char>(text[i]));
        units -= charUnits(bytes);
        i += bytes;
    }
    return text.substr(i);
}

} // namespace

std::string shortMessage(std::string_view text)
{
    return std::string(text.substr(0, fittingBytes(text, kLongestMessage)));
}

std::string fileChangedQuestion(std::string_view name, FileChange change, bool sinceSave)
{
    std::string what;
    std::string question = "Replace it with these settings?";
    switch (change) {
    case FileChange::Replaced:
        what = " has been replaced by another file";
        break;
    case FileChange::Created:
        what = " has been created by another program";
        break;
    case FileChange::Removed:
        what = " has been deleted or moved away";
        question = "Save these settings under that name?";
        break;
    default:
        what = " has been changed by another program";
        break;
    }
    const std::string rest = what + (sinceSave ? " since it was last saved. " : " since it was opened. ") + question;
    const std::size_t room = kLongestMessage - unitsOf(rest);
    if (unitsOf(name) <= room)
        return std::string(name) + rest;
    // The start of a path says where, its end which file: both stay.
    constexpr std::string_view gap = "...";
    const std::size_t head = (room - gap.size()) / 2;
    return std::string(name.substr(0, fittingBytes(name, head))) + std::string(gap) +
           std::string(tailWithin(name, room - gap.size() - head)) + rest;
}
