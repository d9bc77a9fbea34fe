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

std::string shortMessage(std::string_view text)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t bytes = 1;
        if (lead >= 0xF0)
            bytes = 4;
        else if (lead >= 0xE0)
            bytes = 3;
        else if (lead >= 0xC0)
            bytes = 2;
        // Four UTF-8 bytes are two UTF-16 units (a surrogate pair).
        const std::size_t width = bytes == 4 ? 2 : 1;
        if (units + width > kLongestMessage)
            return std::string(text.substr(0, i));
        units += width;
        i += bytes;
    }
    return std::string(text);
}
