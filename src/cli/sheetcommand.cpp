// The switch-setting sheets as text: no drawing, so it runs in om7tool itself.
#include "commands.h"
#include "filelist.h"
#include "sheet.h"

namespace {

int sheetCommand(const Args& args)
{
    FileList files(args);
    files.checkAll(expectAlarmInputsInLists);
    StdoutStream out;
    SheetText text;
    for (std::size_t i = 0; i < files.size(); ++i) {
        text.clear();
        appendSheetTextAfterOpening(text, files.read(i));
        // The last form feed would make a printer eject a blank page.
        if (i + 1 == files.size() && text.text().ends_with(kFormFeedLine + '\n'))
            text.cut(text.text().size() - kFormFeedLine.size() - 1);
        out.write(text.text());
    }
    out.finish();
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
