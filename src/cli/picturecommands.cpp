// om7tool picture: the switch banks of a settings file, drawn as the program
// shows them right after opening it.
#include <QBuffer>
#include <QImageWriter>

#include "bankpicture.h"
#include "commands.h"
#include "safepath.h"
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

    // Encode in memory, then write whole or not at all: the image writer
    // does not notice a short write.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "png").write(image))
        throw CliError("cannot encode the picture as PNG");

    if (out == "-") {
        WriteBytesToStdout(png.constData(), static_cast<std::size_t>(png.size()));
        return 0;
    }
    ReplacementFile file(out);
    file.Write(png.constData(), static_cast<std::size_t>(png.size()));
    if (const FileStatus written = file.Commit(); !written)
        throw CliError("cannot write " + out + ": " + written.cause);
    return 0;
}
