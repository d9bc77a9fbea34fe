#pragma once

// Reading back the PDFs that the print job makes: the page objects in the
// file, and the words with their boxes (in points, from the top left) as
// poppler's pdftotext sees them.
#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <optional>

inline int pdfPageCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    const QString text = QString::fromLatin1(file.readAll());
    int count = 0;
    for (auto it = page.globalMatch(text); it.hasNext(); it.next())
        ++count;
    return count;
}

inline bool havePdfToText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

inline QByteArray pdfToText(const QStringList& options, const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), options + QStringList{path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// A field of what pdfinfo reads from the file ("Title", "Page size").
inline QString pdfInfo(const QString& path, const QByteArray& field)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.startsWith(field + ':'))
            return QString::fromUtf8(line.mid(field.size() + 1).trimmed());
    }
    return {};
}

// The names of the fonts the PDF uses, as pdffonts lists them, without the
// subset prefix ("NimbusMonoPS-Regular").
inline QStringList pdfFontNames(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {path});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    QStringList names;
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    // A header line, a line of dashes, then one font a line, its name first.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString name = QString::fromUtf8(lines[i].split(' ').first());
        if (!name.isEmpty())
            names << name.mid(name.indexOf(u'+') + 1);
    }
    return names;
}

inline QString pdfTitle(const QString& path)
{
    return pdfInfo(path, "Title");
}

struct PdfWord {
    int page = 0; // from 1
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    QString text;
};

inline QList<PdfWord> pdfWords(const QString& path)
{
    QList<PdfWord> words;
    QXmlStreamReader xml(pdfToText({QStringLiteral("-bbox")}, path));
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            const QXmlStreamAttributes a = xml.attributes();
            PdfWord w;
            w.page = page;
            w.xMin = a.value(QLatin1String("xMin")).toDouble();
            w.yMin = a.value(QLatin1String("yMin")).toDouble();
            w.xMax = a.value(QLatin1String("xMax")).toDouble();
            w.text = xml.readElementText();
            words << w;
        }
    }
    return words;
}

// The first word `text` on `page`, if any.
inline std::optional<PdfWord> findWord(const QList<PdfWord>& words, int page, const QString& text)
{
    for (const PdfWord& w : words) {
        if (w.page == page && w.text == text)
            return w;
    }
    return std::nullopt;
}
