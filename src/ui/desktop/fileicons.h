#pragma once

#include <QAbstractFileIconProvider>
#include <QIcon>

// Icons and type names for the file dialogs, decided by name alone. Qt's own
// provider reads a file to guess its type, which blocks on a file such as
// /proc/kmsg; this one never opens a file, so no folder can stall a dialog.
// Settings files (.OM7, .OM2, in any case) get the program's own icon.
// Each icon is made when first drawn: a model lists many entries that are
// never shown (the print dialog's completer lists the home folder), and the
// style's first icons parse the icon theme's index.
class NameIconProvider : public QAbstractFileIconProvider {
public:
    NameIconProvider();

    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

    static bool isSettingsFileName(const QString& name);

private:
    QIcon settings_;
    QIcon kinds_[File + 1];
};
