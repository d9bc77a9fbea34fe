/*
 * Gives file lists an icon and a type text for each entry from its name and its place in the file
 * system, never from its contents. Entries are sorted as root, folder, then file; only settings
 * files have a picture of their own, and the current style draws the rest.
 */
#include "fileicons.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>

using namespace Qt::Literals::StringLiterals;

NameIconProvider::NameIconProvider()
{
    // Both %1 take the one argument, so 16 gives the folder "16x16".
    for (int side : {16, 22, 24, 32, 48})
        settings_.addFile(u":/xrom7k/icons/hicolor/%1x%1/mimetypes/application-x-xrom7k-settings.png"_s.arg(side),
                          QSize(side, side));
}

bool NameIconProvider::isSettingsFileName(const QString& name)
{
    return name.endsWith(u".om7"_s, Qt::CaseInsensitive) || name.endsWith(u".om2"_s, Qt::CaseInsensitive);
}

QIcon NameIconProvider::icon(IconType type) const
{
    QStyle* style = QApplication::style();
    switch (type) {
    case Computer:
        return style->standardIcon(QStyle::SP_ComputerIcon);
    case Desktop:
        return style->standardIcon(QStyle::SP_DesktopIcon);
    case Trashcan:
        return style->standardIcon(QStyle::SP_TrashIcon);
    case Network:
        return style->standardIcon(QStyle::SP_DriveNetIcon);
    case Drive:
        return style->standardIcon(QStyle::SP_DriveHDIcon);
    case Folder:
        return style->standardIcon(QStyle::SP_DirIcon);
    case File:
        break;
    }
    return style->standardIcon(QStyle::SP_FileIcon);
}

// The root is a folder too, so it must be tested first or it would never show as a drive.
QIcon NameIconProvider::icon(const QFileInfo& info) const
{
    // isDir() and isRoot() only look at the folder entry, never inside.
    if (info.isRoot())
        return icon(Drive);
    if (info.isDir())
        return icon(Folder);
    // Tested after the folders, so a folder named "old.om7" keeps the folder icon.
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
    // The suffix is what follows the last dot: "a.tar.gz" gives "GZ File", "README" just "File".
    return suffix.isEmpty() ? QApplication::translate("NameIconProvider", "File")
                            : QApplication::translate("NameIconProvider", "%1 File").arg(suffix.toUpper());
}
