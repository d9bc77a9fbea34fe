#include "utf8locale.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <string>

#include <langinfo.h>

namespace {

// The categories that LC_ALL stands for when it is set.
constexpr const char* kCategories[] = {
    "LC_CTYPE", "LC_NUMERIC", "LC_TIME",    "LC_COLLATE",   "LC_MONETARY",    "LC_MESSAGES",
    "LC_PAPER", "LC_NAME",    "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION",
};

bool codesetIsUtf8()
{
    std::string codeset = nl_langinfo(CODESET);
    for (char& c : codeset)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return codeset == "utf-8" || codeset == "utf8";
}

// Whether the environment's locale, as a program that calls
// setlocale(LC_ALL, "") gets it, has a UTF-8 character type.
bool environmentIsUtf8()
{
    std::setlocale(LC_ALL, "");
    return codesetIsUtf8();
}

} // namespace

void useUtf8Locale()
{
    const char* current = std::setlocale(LC_ALL, nullptr);
    const std::string before = current ? current : "C";
    if (environmentIsUtf8()) {
        std::setlocale(LC_ALL, before.c_str());
        return;
    }
    // The environment's own character type, its codeset and modifier cut
    // off ("de_DE.ISO-8859-1@euro" -> "de_DE"), then the plain one.
    std::string name = std::setlocale(LC_CTYPE, nullptr);
    name = name.substr(0, name.find_first_of(".@"));
    std::string target;
    for (const std::string& candidate : {name + ".UTF-8", std::string("C.UTF-8"), std::string("C.utf8")}) {
        if (std::setlocale(LC_CTYPE, candidate.c_str())) {
            target = candidate;
            break;
        }
    }
    if (!target.empty()) {
        // LC_ALL overrides every category; spelt out per category it keeps
        // its meaning for all but the character type.
        if (const char* all = std::getenv("LC_ALL"); all && *all) {
            const std::string value = all;
            for (const char* category : kCategories)
                ::setenv(category, value.c_str(), 1);
            ::unsetenv("LC_ALL");
        }
        ::setenv("LC_CTYPE", target.c_str(), 1);
    }
    std::setlocale(LC_ALL, before.c_str());
    // Where the environment names a locale that is not installed, Qt's own
    // setlocale(LC_ALL, "") fails and leaves the process's locale as it
    // is: its character type is UTF-8 already.
    if (!target.empty())
        std::setlocale(LC_CTYPE, target.c_str());
}
