// om7tool picture: the switch banks of a settings file, drawn as the program
// shows them right after opening it.
#include <optional>

#include <QBuffer>
#include <QImageWriter>

#include "bankpicture.h"
#include "commands.h"
#include "safepath.h"
#include "switchbank.h"

int pictureCommand(const Args& argsIn)
{
    Args args = argsIn;
    const std::string out = takeOutputOption(args);
    expectArgCount(args, 1, "one settings file besides -o OUT.png");
    const SwitchBank bank = SetSwitches(readConfigurationArg(args[0]));
    // A refused target is told before any drawing.
    std::optional<ReplacementFile> file;
    if (out != "-") {
        file.emplace(out);
        if (!file->status())
            throw CliError("cannot write " + out + ": " + file->status().cause);
    }
    startDrawing();

    QImage image = loadSwitchPicture();
    if (image.isNull())
        throw CliError("the switch picture is missing from this build");
    // The file's own pattern is the snapshot too, so nothing is marked red.
    paintBanks(image, bank, bank);

    // Encode in memory, then write whole or not at all: the image writer
    // does not notice a short write.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "png").write(image))
        throw CliError("cannot encode the picture as PNG");

    if (!file) {
        writeBytesToStdout(png.constData(), static_cast<std::size_t>(png.size()));
        return 0;
    }
    file->write(png.constData(), static_cast<std::size_t>(png.size()));
    if (const FileStatus written = file->commit(); !written)
        throw CliError("cannot write " + out + ": " + written.cause);
    return 0;
}
