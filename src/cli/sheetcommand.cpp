// The switch-setting sheets as text: no drawing, so it runs in om7tool itself.
#include "commands.h"
#include "filelist.h"
#include "sheet.h"

namespace {

int sheetCommand(const Args& args)
{
    FileList files(args);
    files.checkAll(expectAlarmInputsInLists);
    // The sheets are made into one text and written from it, 64 KiB or
    // more at a time: no copy of each sheet into an output buffer.
    SheetText text;
    for (std::size_t i = 0; i < files.size(); ++i) {
        appendSheetTextAfterOpening(text, files.read(i));
        const bool last = i + 1 == files.size();
        // The last form feed would make a printer eject a blank page.
        if (last && text.text().ends_with(kFormFeedLine + '\n'))
            text.cut(text.text().size() - kFormFeedLine.size() - 1);
        if (last || text.text().size() >= 64 * 1024) {
            writeStdout(text.text());
            text.clear();
        }
    }
    return 0;
}

} // namespace

const std::vector<Command>& sheetCommands()
{
    static const std::vector<Command> commands = {
        {"sheet", "FILE|FOLDER... [--files-from LIST]",
         "print the switch-setting sheets as text, a form feed between pages", sheetCommand},
    };
    return commands;
}
