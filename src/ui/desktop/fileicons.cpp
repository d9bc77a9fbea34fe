/*
 * Answers a file dialog's requests for icons and type names from the entry's root and folder flags
 * and the ending of its name. The constructor prepares one deferred icon for settings files and
 * one per icon type, and both icon() overloads only pick from these. A root is also a folder, so
 * it has to be tested first to be shown as a drive.
 */
#include "fileicons.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>

#include "deferredicon.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QStyle::StandardPixmap standardPixmapFor(QAbstractFileIconProvider::IconType type)
{
    switch (type) {
    case QAbstractFileIconProvider::Computer:
        return QStyle::SP_ComputerIcon;
    case QAbstractFileIconProvider::Desktop:
        return QStyle::SP_DesktopIcon;
    case QAbstractFileIconProvider::Trashcan:
        return QStyle::SP_TrashIcon;
    case QAbstractFileIconProvider::Network:
        return QStyle::SP_DriveNetIcon;
    case QAbstractFileIconProvider::Drive:
        return QStyle::SP_DriveHDIcon;
    case QAbstractFileIconProvider::Folder:
        return QStyle::SP_DirIcon;
    case QAbstractFileIconProvider::File:
        break;
    }
    return QStyle::SP_FileIcon;
}

} // namespace

NameIconProvider::NameIconProvider()
{
    settings_ = deferredIcon([] {
        QIcon icon;
        // arg() fills both places of %1, so 16 gives the folder 16x16.
        for (int side : {16, 22, 24, 32, 48})
            icon.addFile(u":/xrom7k/icons/hicolor/%1x%1/mimetypes/application-x-xrom7k-settings.png"_s.arg(side),
                         QSize(side, side));
        return icon;
    });
    // The type itself is the index into kinds_, so the loop relies on Computer being the first
    // value and File the last.
    for (int type = Computer; type <= File; ++type) {
        const QStyle::StandardPixmap pixmap = standardPixmapFor(static_cast<IconType>(type));
        // The pixmap is captured by value because the function can run after this pass of the loop
        // has ended.
        kinds_[type] = deferredIcon([pixmap] { return QApplication::style()->standardIcon(pixmap); });
    }
}

bool NameIconProvider::isSettingsFileName(const QString& name)
{
    return name.endsWith(u".om7"_s, Qt::CaseInsensitive) || name.endsWith(u".om2"_s, Qt::CaseInsensitive);
}

QIcon NameIconProvider::icon(IconType type) const
{
    // A type outside the enum gets the file icon instead of reading past the array.
    return type >= Computer && type <= File ? kinds_[type] : kinds_[File];
}

QIcon NameIconProvider::icon(const QFileInfo& info) const
{
    // isDir() and isRoot() only look at the folder entry, never inside.
    if (info.isRoot())
        return icon(Drive);
    if (info.isDir())
        return icon(Folder);
    if (isSettingsFileName(info.fileName()))
        return settings_;
    return icon(File);
}

QString NameIconProvider::type(const QFileInfo& info) const
{
    if (info.isRoot())
        return QApplication::translate("NameIconProvider", "Drive");
    if (info.isDir())
        return QApplication::translate("NameIconProvider", "Folder");
    // Short enough for the list's narrow Type column: "OM7 File".
    const QString suffix = info.suffix();
    // suffix() is what follows the last dot: "a.tar.gz" gives "GZ File", and a name without a dot
    // plain "File".
    return suffix.isEmpty() ? QApplication::translate("NameIconProvider", "File")
                            : QApplication::translate("NameIconProvider", "%1 File").arg(suffix.toUpper());
}
