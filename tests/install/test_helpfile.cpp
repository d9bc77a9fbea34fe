// The help file is one HTML document that the help viewer shows at the topic
// "toc" (Help, Contents) and scrolls to a topic by its anchor. A broken link or
// a topic missing from the contents is a dead end for the user, and a wrong
// figure in the help misleads the technician at the meter.
#include <algorithm>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include "choicelists.h"
#include "sheet.h"
#include "configuration.h"
#include "switchbank.h"
#include "tripreset.h"

class TestHelpFile : public QObject {
    Q_OBJECT

    QString html;
    QTextDocument document;

    // Anchor names as the rendered document holds them, in document order,
    // with the block each one landed on (where the viewer scrolls to).
    QList<std::pair<QString, QTextBlock>> anchorBlocks() const
    {
        QList<std::pair<QString, QTextBlock>> found;
        for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                for (const QString& name : it.fragment().charFormat().anchorNames())
                    found.append({name, b});
        return found;
    }

    QStringList anchors() const
    {
        QStringList names;
        for (const auto& [name, block] : anchorBlocks())
            names << name;
        return names;
    }

    QStringList hrefs(const QString& text) const
    {
        QStringList targets;
        static const QRegularExpression href(QStringLiteral("<a\\s+href=\"([^\"]*)\""));
        for (const auto& m : href.globalMatch(text))
            targets << m.captured(1);
        return targets;
    }

    // The contents page: everything before the first topic after "toc".
    QString contentsPage() const
    {
        const qsizetype toc = html.indexOf(QStringLiteral("<a name=\"toc\">"));
        const qsizetype next = html.indexOf(QStringLiteral("<a name="), toc + 1);
        return html.mid(toc, next - toc);
    }

    QString plainText() const { return document.toPlainText(); }

private Q_SLOTS:
    void initTestCase()
    {
        QFile file(QStringLiteral(OM7_HELP_FILE));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QByteArray bytes = file.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8);
        html = utf8(bytes);
        QVERIFY2(!utf8.hasError(), "the help file is not valid UTF-8");
        document.setHtml(html);
    }

    void contentsComeFirstAndAreTheTocTopic()
    {
        const QStringList names = anchors();
        QVERIFY(!names.isEmpty());
        QCOMPARE(names.first(), QStringLiteral("toc"));
        QCOMPARE(anchorBlocks().first().second.blockNumber(), document.firstBlock().blockNumber());
    }

    void anchorsAreUnique()
    {
        const QStringList names = anchors();
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    }

    // An empty anchor between two blocks sticks to the end of the block
    // before it, so the viewer would open a topic on the last line of the
    // previous one. Each anchor must sit on its topic's heading.
    void anchorsSitOnTheirHeadings()
    {
        for (const auto& [name, block] : anchorBlocks())
            QVERIFY2(block.blockFormat().headingLevel() > 0, qPrintable(name + QStringLiteral(": ") + block.text()));
    }

    void everyLinkLeadsToATopic()
    {
        const QStringList names = anchors();
        for (const QString& target : hrefs(html)) {
            QVERIFY2(target.startsWith(u'#'), qPrintable(QStringLiteral("link leaves the file: ") + target));
            QVERIFY2(names.contains(target.mid(1)), qPrintable(QStringLiteral("no topic for link ") + target));
        }
    }

    void everyTopicIsListedInTheContents()
    {
        const QStringList listed = hrefs(contentsPage());
        for (const QString& name : anchors()) {
            if (name == QStringLiteral("toc"))
                continue;
            QVERIFY2(listed.contains(u'#' + name), qPrintable(QStringLiteral("not in the contents: ") + name));
        }
    }

    void everyTopicLeadsBackToTheContents()
    {
        // Split at the anchors; each topic after the contents must link home.
        static const QRegularExpression anchor(QStringLiteral("<a name=\"([^\"]+)\"></a>"));
        QList<QRegularExpressionMatch> starts;
        for (const auto& m : anchor.globalMatch(html))
            starts << m;
        QVERIFY(starts.size() > 1);
        for (qsizetype i = 1; i < starts.size(); ++i) {
            const qsizetype from = starts[i].capturedStart();
            const qsizetype to = i + 1 < starts.size() ? starts[i + 1].capturedStart() : html.size();
            QVERIFY2(hrefs(html.mid(from, to - from)).contains(QStringLiteral("#toc")),
                     qPrintable(starts[i].captured(1)));
        }
    }

    void requiredTopicsExist_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* topic : {"toc", "switches", "metering", "configuration", "alarms", "tripreset", "io",
                                  "filecommands", "saveprompt", "filetypes", "printing", "procedure"})
            QTest::newRow(topic) << QString::fromLatin1(topic);
    }

    void requiredTopicsExist()
    {
        QFETCH(QString, name);
        QVERIFY(anchors().contains(name));
    }

    // The viewer renders Qt's rich-text subset; anything else shows as junk
    // or is silently dropped. No <hr>: an anchor right after a rule is lost,
    // and the viewer could no longer scroll to that topic.
    void usesOnlyTheRichTextSubset()
    {
        static const QSet<QString> allowed{
            QStringLiteral("html"),  QStringLiteral("head"), QStringLiteral("meta"), QStringLiteral("title"),
            QStringLiteral("body"),  QStringLiteral("a"),    QStringLiteral("h1"),   QStringLiteral("h2"),
            QStringLiteral("h3"),    QStringLiteral("p"),    QStringLiteral("ul"),   QStringLiteral("li"),
            QStringLiteral("table"), QStringLiteral("tr"),   QStringLiteral("th"),   QStringLiteral("td"),
            QStringLiteral("b"),     QStringLiteral("i"),    QStringLiteral("br")};
        static const QRegularExpression tag(QStringLiteral("<\\s*/?\\s*([A-Za-z0-9]+)"));
        for (const auto& m : tag.globalMatch(html))
            QVERIFY2(allowed.contains(m.captured(1).toLower()), qPrintable(m.captured(1)));
        static const QRegularExpression entity(QStringLiteral("&[A-Za-z]+;"));
        QVERIFY2(!entity.match(plainText()).hasMatch(),
                 qPrintable(QStringLiteral("entity left unrendered: ") + entity.match(plainText()).captured()));
    }

    // Figures quoted in the help are the program's own: worked out here by
    // the same code the alarm pages use.
    void quotedTripLabelsAreThePrograms_data()
    {
        QTest::addColumn<QStringList>("inputs"); // line, ratio, over, under, unbalance, threshold
        QTest::addColumn<int>("pair");           // 0 over, 1 under, 2 unbalance
        const QStringList example{QStringLiteral("480"), QStringLiteral("1"),  QStringLiteral("110"),
                                  QStringLiteral("90"),  QStringLiteral("10"), QStringLiteral("10")};
        const QStringList defaults{QStringLiteral("120"), QStringLiteral("1"), QStringLiteral("105"),
                                   QStringLiteral("60"),  QStringLiteral("5"), QStringLiteral("0")};
        const QStringList primary{QStringLiteral("208"), QStringLiteral("5"),  QStringLiteral("115"),
                                  QStringLiteral("85"),  QStringLiteral("15"), QStringLiteral("20")};
        QTest::newRow("worked example, overvoltage") << example << 0;
        QTest::newRow("worked example, undervoltage") << example << 1;
        QTest::newRow("worked example, unbalance") << example << 2;
        QTest::newRow("defaults, overvoltage") << defaults << 0;
        QTest::newRow("defaults, undervoltage") << defaults << 1;
        QTest::newRow("defaults, unbalance") << defaults << 2;
        QTest::newRow("transformer example, overvoltage") << primary << 0;
    }

    void quotedTripLabelsAreThePrograms()
    {
        QFETCH(QStringList, inputs);
        QFETCH(int, pair);
        const TripReset values =
            ComputeTripReset({inputs[0].toStdString(), inputs[1].toStdString(), inputs[2].toStdString(),
                              inputs[3].toStdString(), inputs[4].toStdString(), inputs[5].toStdString()});
        const TripResetLabels labels = formatTripResetLabels(values);
        const std::string& label = pair == 0 ? labels.over : pair == 1 ? labels.under : labels.unbalance;
        QVERIFY2(plainText().contains(QString::fromStdString(label)), label.c_str());
    }

    // Each list's choices as the help states them, in the list's order.
    void choicesMatchTheLists_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("separator");
        QTest::newRow("line voltage") << int(ChoiceList::LineAC) << QStringLiteral(", ");
        QTest::newRow("demand intervals") << int(ChoiceList::Demand) << QStringLiteral(", ");
        QTest::newRow("alarm delay") << int(ChoiceList::AlarmDelay) << QStringLiteral(", ");
        QTest::newRow("reset delay") << int(ChoiceList::ResetDelay) << QStringLiteral(", ");
        QTest::newRow("reset threshold") << int(ChoiceList::ResetThreshold) << QStringLiteral(", ");
        QTest::newRow("overvoltage") << int(ChoiceList::OverDetect) << QStringLiteral(", ");
        QTest::newRow("undervoltage") << int(ChoiceList::UnderDetect) << QStringLiteral(", ");
        QTest::newRow("phase unbalance") << int(ChoiceList::Unbalance) << QStringLiteral(", ");
        QTest::newRow("pulse parameter") << int(ChoiceList::PulseParam) << QStringLiteral(", ");
        QTest::newRow("pulse rate") << int(ChoiceList::PulseRate) << QStringLiteral(", ");
        QTest::newRow("load shed parameter") << int(ChoiceList::LSParam) << QStringLiteral("; ");
    }

    void choicesMatchTheLists()
    {
        QFETCH(int, list);
        QFETCH(QString, separator);
        // Repeats and the "Invalid" placeholders are explained in words.
        QStringList distinct;
        for (const std::string& item : choiceItems(static_cast<ChoiceList>(list))) {
            const QString text = QString::fromStdString(item);
            if (text != QStringLiteral("Invalid") && !distinct.contains(text))
                distinct << text;
        }
        const QString stated = distinct.join(separator);
        QString flat = plainText();
        flat.replace(u'\n', u' ');
        QVERIFY2(flat.contains(stated), qPrintable(stated));
    }

    // The help repeats the procedure printed on the sheet, so that what the
    // technician reads on screen and on paper agrees word for word.
    void procedureStepsAreTheSheets()
    {
        Configuration config;
        LoadDefaults(config);
        const std::vector<std::string> sheet = BuildSheet(SetSwitches(config), config, sheetLabelsFor(config));
        static const QRegularExpression step(QStringLiteral("^  ([1-9]):  (.*)$"));
        static const QRegularExpression spaces(QStringLiteral("\\s+"));
        QStringList expected;
        bool inSteps = false;
        for (const std::string& raw : sheet) {
            const QString line = QString::fromStdString(raw);
            if (line == QStringLiteral("\f") && inSteps)
                break;
            const QRegularExpressionMatch m = step.match(line);
            if (m.hasMatch()) {
                inSteps = true;
                expected << m.captured(2);
            } else if (inSteps && line.startsWith(QStringLiteral("         "))) {
                expected << line.trimmed().replace(spaces, QStringLiteral(" ")); // NO/YES answers
            } else if (inSteps && !line.trimmed().isEmpty()) {
                expected.last() += u' ' + line.trimmed(); // a step's second line
            }
        }
        QCOMPARE(expected.size(), 9 + 4);
        const QString flat = plainText().replace(spaces, QStringLiteral(" "));
        for (const QString& text : expected)
            QVERIFY2(flat.contains(text), qPrintable(text));
    }

    // The help's example: 2250 as primary sets switch 8 of position 1 and
    // switches 3, 4 and 6 of position 3.
    void currentTransformerExampleMatchesTheEncoding()
    {
        const std::vector<std::string>& ct = choiceItems(ChoiceList::CT);
        Configuration config;
        LoadDefaults(config);
        const auto it = std::find(ct.begin(), ct.end(), "2250");
        QVERIFY(it != ct.end());
        config.CTIndex = static_cast<std::int16_t>(it - ct.begin());
        const SwitchBank bank = SetSwitches(config);
        QVERIFY(switchOn(bank, 1, 8));
        QCOMPARE(bank[3], std::uint16_t(0b101100));
        QVERIFY(plainText().contains(QStringLiteral("switch 8 of bank 1 is ON")));
        QVERIFY(plainText().contains(QStringLiteral("bank 3 shows switches 3, 4 and 6 ON")));
    }
};

QTEST_MAIN(TestHelpFile)
#include "test_helpfile.moc"
