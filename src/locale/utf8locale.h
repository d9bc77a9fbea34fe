#pragma once

// Qt reads file names, arguments and the environment as UTF-8 and expects
// a locale whose codeset says so. In the C locale (cron, containers, ssh
// without a locale) Qt switches the character type to a UTF-8 locale by
// itself, with a four-line warning on standard error. This makes the same
// switch before Qt starts, silently: the character type becomes the
// locale's own UTF-8 variant (de_DE.ISO-8859-1 -> de_DE.UTF-8), else
// C.UTF-8, and every other category (messages, paper, numbers) stays what
// the environment made it. The switch is made in the environment, so that
// Qt's own setlocale() and the programs started from here see it too, and
// in the process's own character type, for an environment whose locale is
// not installed (Qt's setlocale() then changes nothing). The process's
// other categories stay as they were. Nothing changes where the codeset is
// UTF-8 already, or where no UTF-8 locale is installed.
void useUtf8Locale();
