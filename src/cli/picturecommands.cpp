// om7tool picture: the switch banks of a settings file, drawn as the program
// shows them right after opening it.
#include <QBuffer>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>

#include "bankpicture.h"
#include "commands.h"
#include "switchbank.h"

int PictureCommand(const Args& argsIn)
{
    Args args = argsIn;
    const std::string out = TakeOutputOption(args);
    ExpectArgCount(args, 1, "one settings file besides -o OUT.png");
    const SwitchBank bank = SetSwitches(ReadConfigurationArg(args[0]));

    QImage image = LoadSwitchPicture();
    if (image.isNull())
        throw CliError("the switch picture is missing from this build");
    // The file's own pattern is the snapshot too, so nothing is marked red.
    PaintBanks(image, bank, bank);

    // Encode in memory, then write whole or not at all. The image writer
    // does not notice a short write, and QSaveFile commits one as success
    // unless every count and the flush are checked.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "png").write(image))
        throw CliError("cannot encode the picture as PNG");

    QSaveFile file(QString::fromStdString(out));
    if (!file.open(QIODevice::WriteOnly))
        throw CliError("cannot write " + out);
    if (file.write(png) != png.size() || !file.flush()) {
        file.cancelWriting(); // the temporary file goes, the old one stays
        throw CliError("cannot write " + out);
    }
    if (!file.commit())
        throw CliError("cannot write " + out);
    return 0;
}
