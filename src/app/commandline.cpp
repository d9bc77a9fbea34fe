/*
 * Turns the argument list into a CommandLine value and applies that value to the main form. The
 * strict parse reports bad input as an error, while the lenient one looks only for help and
 * version and tolerates whatever else it meets. Both build their own parser from one set of
 * definitions, so no state passes between them and the help text matches what is accepted.
 */
#include "commandline.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include "xrom7km.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The options are members so that isSet can be asked with the same objects that were registered.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{{u"h"_s, u"help"_s}, u"Show this help and exit."_s};
    QCommandLineOption version{{u"v"_s, u"version"_s}, u"Show the version and exit."_s};

    Parser()
    {
        parser.setApplicationDescription(
            u"XR OM7000 Configuration Utility: the DIP-switch settings of XR OM7000 and XR Omnimet II meters."_s);
        parser.addOption(help);
        parser.addOption(version);
        parser.addPositionalArgument(u"FILE"_s, u"A settings file (*.OM7 or *.OM2) to open at start-up."_s,
                                     u"[FILE]"_s);
    }

    // QCommandLineParser expects the program name first.
    bool parse(const QStringList& arguments) { return parser.parse(QStringList{u"xrom7k"_s} + arguments); }
};

} // namespace

// The order of the checks decides: a parse error beats help, help beats version, and both beat the
// file checks, so "--help a b" yields Help and not an error.
CommandLine parseCommandLine(const QStringList& arguments)
{
    Parser p;
    CommandLine result;
    if (!p.parse(arguments)) {
        result.action = CommandLine::Action::Error;
        result.error = p.parser.errorText();
        return result;
    }
    if (p.parser.isSet(p.help)) {
        result.action = CommandLine::Action::Help;
        return result;
    }
    if (p.parser.isSet(p.version)) {
        result.action = CommandLine::Action::Version;
        return result;
    }
    const QStringList files = p.parser.positionalArguments();
    if (files.size() > 1) {
        result.action = CommandLine::Action::Error;
        result.error = u"Too many arguments: only one file can be opened."_s;
        return result;
    }
    if (!files.isEmpty()) {
        // An empty result.file means nothing to open, so an empty name must be refused here or it
        // would pass for no argument.
        if (files.first().isEmpty()) {
            result.action = CommandLine::Action::Error;
            result.error = u"The file name is empty."_s;
            return result;
        }
        // Resolved against the current folder now, so a later change of folder cannot redirect it.
        result.file = QFileInfo(files.first()).absoluteFilePath();
    }
    return result;
}

CommandLine::Action infoOption(const QStringList& arguments)
{
    Parser p;
    // "-platform" must not read as -p -l -a ... nor "-reverse" as -v.
    p.parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The return value is ignored because an unknown option such as -platform makes it false,
    // while the options that are known are still recorded.
    p.parse(arguments);
    if (p.parser.isSet(p.help))
        return CommandLine::Action::Help;
    if (p.parser.isSet(p.version))
        return CommandLine::Action::Version;
    return CommandLine::Action::Run;
}

QString commandLineHelp()
{
    QString text = Parser().parser.helpText();
    // Without an application object Qt cannot name the program.
    text.replace(u"<executable_name>"_s, u"xrom7k"_s);
    return text;
}

QString versionText()
{
    // OM7_VERSION must be a string literal, as it is joined to the text before it at compile time.
    return QString::fromLatin1("xrom7k " OM7_VERSION);
}

void applyCommandLine(TMainForm& form, const CommandLine& line)
{
    if (!line.file.isEmpty())
        form.openFile(line.file);
}
