#include "helpviewer.h"

#include <QAction>
#include <QCoreApplication>
#include <QVariant>

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QHash>
#include <functional>
#include <QFile>

#include "announcer.h"
#include "programlook.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char kHelpFileProperty[] = "om7HelpFile";

} // namespace

void setApplicationHelpFile(const QString& helpFile)
{
    QCoreApplication::instance()->setProperty(kHelpFileProperty, helpFile);
}

QString applicationHelpFile()
{
    return QCoreApplication::instance()->property(kHelpFileProperty).toString();
}

namespace {

// Qt's HTML reader keeps an empty <a name="x"></a> only in some places (not
// before a paragraph, not after a list). Topics start with such anchors, so
// each one is moved into the block that follows it, or else given a
// zero-width character to hold on to.
QString moveAnchorsIntoBlocks(QString html)
{
    static const QRegularExpression intoBlock(
        uR"re(<a\s+name\s*=\s*"([^"]*)"\s*>\s*</a>(\s*)(<(?:h[1-6]|p|div|pre|blockquote)\b[^>]*>))re"_s,
        QRegularExpression::CaseInsensitiveOption);
    return html.replace(intoBlock, u"\\2\\3<a name=\"\\1\"></a>"_s);
}

QString keepTopicAnchors(QString html)
{
    static const QRegularExpression empty(uR"re(<a\s+name\s*=\s*"([^"]*)"\s*>\s*</a>)re"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    return moveAnchorsIntoBlocks(std::move(html)).replace(empty, u"<a name=\"\\1\">&#8203;</a>"_s);
}

// The help file split into topics, one shown at a time: a topic runs from
// its anchor to the next one, the first being the contents. Read by ear, a
// whole file is one utterance of many minutes; a topic is a page.
struct Topics {
    QString head; // <html> up to <body ...>
    QStringList names;
    QStringList bodies;
    QHash<QString, int> topicOfAnchor;

    static Topics split(const QString& html)
    {
        static const QRegularExpression bodyStart(u"<body\\b[^>]*>"_s, QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression bodyEnd(u"</body\\s*>"_s, QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression anchor(uR"re(<a\s+name\s*=\s*"([^"]*)"\s*>)re"_s,
                                               QRegularExpression::CaseInsensitiveOption);
        // The block tag an anchor sits at the start of, if any.
        static const QRegularExpression openingTag(uR"re(<(?:h[1-6]|p|div|pre|blockquote|ul|ol|table)\b[^>]*>\s*$)re"_s,
                                                   QRegularExpression::CaseInsensitiveOption);
        Topics t;
        const QRegularExpressionMatch start = bodyStart.match(html);
        const qsizetype from = start.hasMatch() ? start.capturedEnd() : 0;
        const QRegularExpressionMatch end = bodyEnd.match(html, from);
        const qsizetype to = end.hasMatch() ? end.capturedStart() : html.size();
        t.head = html.left(from);
        QList<qsizetype> starts;
        for (auto it = anchor.globalMatch(html, from); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedStart() >= to)
                break;
            qsizetype at = m.capturedStart();
            const QString before = html.mid(from, at - from);
            if (const QRegularExpressionMatch tag = openingTag.match(before); tag.hasMatch())
                at = from + tag.capturedStart();
            t.names << m.captured(1);
            starts << at;
        }
        if (t.names.isEmpty()) {
            t.names << QString();
            starts << from;
        }
        starts[0] = from; // whatever comes before the first anchor is contents too
        for (qsizetype i = 0; i < starts.size(); ++i) {
            const qsizetype stop = i + 1 < starts.size() ? starts[i + 1] : to;
            t.bodies << html.mid(starts[i], stop - starts[i]);
            t.topicOfAnchor.insert(t.names[i].toLower(), static_cast<int>(i));
        }
        return t;
    }

    int find(const QString& name) const { return topicOfAnchor.value(name.toLower(), -1); }

    // One topic as a page of its own, its links to other topics made links
    // to their pages, titled by its first heading.
    QString page(int index) const
    {
        static const QRegularExpression link(uR"re(href\s*=\s*"#([^"]*)")re"_s,
                                             QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression heading(u"<h[1-6]\\b[^>]*>(.*?)</h[1-6]>"_s,
                                                QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression tags(u"<[^>]*>"_s);
        static const QRegularExpression title(u"<title>.*?</title>"_s,
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::DotMatchesEverythingOption);
        QString body = bodies.value(index);
        QString linked;
        qsizetype last = 0;
        for (auto it = link.globalMatch(body); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const int target = find(m.captured(1));
            linked += body.mid(last, m.capturedStart() - last);
            linked += target < 0 ? m.captured(0) : u"href=\"?topic=%1#%2\""_s.arg(names[target], m.captured(1));
            last = m.capturedEnd();
        }
        linked += body.mid(last);
        QString top = head;
        // The contents keep the file's own title (the help's, not the
        // program's name alone); a topic is titled by its heading.
        if (const QRegularExpressionMatch h = heading.match(body); index > 0 && h.hasMatch()) {
            QString text = h.captured(1);
            text.remove(tags);
            top.replace(title, u"<title>"_s + text.simplified() + u"</title>"_s);
        }
        return top + linked + u"</body></html>"_s;
    }
};

class HelpText : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    Topics topics;
    QString file;
    // Tab or Shift+Tab has moved to a link (or out of the text). The text
    // tells of it by no signal.
    std::function<void()> linkReached;

    // The page of a topic of the help file, by index.
    QUrl topicUrl(int index) const
    {
        const QString name = topics.names.value(index);
        QUrl url = QUrl::fromLocalFile(file);
        QUrlQuery query;
        query.addQueryItem(u"topic"_s, name);
        url.setQuery(query);
        url.setFragment(name);
        return url;
    }

protected:
    bool focusNextPrevChild(bool next) override
    {
        const bool moved = QTextBrowser::focusNextPrevChild(next);
        if (linkReached)
            linkReached();
        return moved;
    }

    // "om7help:keyboard" is the help file's topic from a page of the viewer's
    // own (Using Help).
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override
    {
        if (name.scheme() == u"om7help"_s) {
            const int index = topics.find(name.path());
            if (!file.isEmpty() && index >= 0)
                QTextBrowser::doSetSource(topicUrl(index), QTextDocument::HtmlResource);
            return;
        }
        QTextBrowser::doSetSource(name, type);
    }

    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type == QTextDocument::HtmlResource && name.isLocalFile() &&
            QFileInfo(name.toLocalFile()) == QFileInfo(file)) {
            const QString topic = QUrlQuery(name).queryItemValue(u"topic"_s);
            const int index = topics.find(topic);
            return topics.page(index < 0 ? 0 : index);
        }
        QVariant data = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::HtmlResource)
            return data;
        const QString html =
            data.userType() == QMetaType::QString ? data.toString() : QString::fromUtf8(data.toByteArray());
        return keepTopicAnchors(html);
    }
};

} // namespace

HelpViewer::HelpViewer(QWidget* parent)
    : QWidget(parent, Qt::Window),
      browser_(new HelpText(this)),
      message_(new QLabel(this)),
      contents_(new QPushButton(tr("&Contents"), this)),
      back_(new QPushButton(tr("&Back"), this)),
      forward_(new QPushButton(tr("&Forward"), this)),
      helpOnHelp_(new QPushButton(tr("&Help on Help"), this))
{
    setObjectName(u"HelpViewer"_s);
    browser_->setObjectName(u"HelpText"_s);
    message_->setObjectName(u"HelpMessage"_s);
    setWindowTitle(tr("Help"));
    resize(560, 440);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {contents_, back_, forward_, helpOnHelp_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText); // it names files
    message_->setStyleSheet(u"color: #a00000; font-weight: bold;"_s);
    message_->hide();
    browser_->setOpenExternalLinks(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(message_);
    layout->addWidget(browser_);

    back_->setEnabled(false);
    forward_->setEnabled(false);
    connect(back_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QPushButton::setEnabled);
    connect(contents_, &QPushButton::clicked, this, &HelpViewer::goToContents);
    connect(helpOnHelp_, &QPushButton::clicked, this, &HelpViewer::showHelpOnHelp);
    // Closed from the keyboard as other help windows are.
    auto* closeAction = new QAction(this);
    closeAction->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    closeAction->setShortcutContext(Qt::WindowShortcut);
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    addAction(closeAction);
    // Tab moves from link to link by selecting it; a reader hears nothing of
    // a selection in the text, so the link is announced.
    static_cast<HelpText*>(browser_)->linkReached = [this] { announceLink(); };
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser_->documentTitle();
        setWindowTitle(title.isEmpty() ? tr("Help") : title);
        // A new page is heard by its title.
        lastLink_.clear();
        tell(windowTitle());
    });
}

QString HelpViewer::selectedLink() const
{
    const QTextCursor cursor = browser_->textCursor();
    if (!cursor.hasSelection())
        return {};
    QTextCursor inside(browser_->document());
    inside.setPosition(cursor.selectionStart() + 1);
    const QTextCharFormat format = inside.charFormat();
    return format.isAnchor() && !format.anchorHref().isEmpty() ? cursor.selectedText().simplified() : QString();
}

void HelpViewer::announceLink()
{
    if (!browser_->hasFocus())
        return;
    const QString link = selectedLink();
    // Once per link reached, whichever signal told of it first.
    if (link.isEmpty() || link == lastLink_)
        return;
    lastLink_ = link;
    tell(link + tr(" link"));
}

void HelpViewer::tell(const QString& what)
{
    // Readers hear nothing of a selection in the text or of a new page. (A
    // new description is no way: Orca 43 takes the event's data for the
    // text and drops it.)
    if (browser_->hasFocus())
        announce(browser_, what);
}

QUrl HelpViewer::helpOnHelpUrl()
{
    return QUrl(u"qrc:/help/usinghelp.html"_s);
}

QString HelpViewer::message() const
{
    return message_->isVisibleTo(this) ? message_->text() : QString();
}

void HelpViewer::showMessage(const QString& text)
{
    message_->setText(text);
    message_->setVisible(!text.isEmpty());
}

void HelpViewer::present()
{
    if (!placed_) {
        centreOnScreen(this);
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
}

bool HelpViewer::showContents(const QString& path)
{
    present();
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        helpFile_.clear();
        browser_->clear();
        showMessage(tr("Cannot find the help file %1 (looked for %2).").arg(info.fileName(), info.absoluteFilePath()));
        return false;
    }
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        helpFile_.clear();
        browser_->clear();
        showMessage(tr("Cannot read the help file %1.").arg(info.absoluteFilePath()));
        return false;
    }
    helpFile_ = info.absoluteFilePath();
    auto* text = static_cast<HelpText*>(browser_);
    text->file = helpFile_;
    text->topics = Topics::split(moveAnchorsIntoBlocks(QString::fromUtf8(file.readAll())));
    showMessage({});
    // Always the contents page, from the top.
    browser_->setSource(topicUrl(0), QTextDocument::HtmlResource);
    browser_->verticalScrollBar()->setValue(0);
    return true;
}

QUrl HelpViewer::topicUrl(int index) const
{
    return static_cast<const HelpText*>(browser_)->topicUrl(index);
}

void HelpViewer::goToContents()
{
    if (helpFile_.isEmpty()) {
        showMessage(tr("No help file is open."));
        return;
    }
    showContents(helpFile_);
}

QStringList HelpViewer::contexts() const
{
    return helpFile_.isEmpty() ? QStringList() : static_cast<const HelpText*>(browser_)->topics.names;
}

bool HelpViewer::jumpId(const QString& context)
{
    present();
    if (helpFile_.isEmpty()) {
        showMessage(tr("No help file is open, so the topic \"%1\" cannot be shown.").arg(context));
        return false;
    }
    const int index = static_cast<const HelpText*>(browser_)->topics.find(context);
    if (index < 0) {
        showMessage(
            tr("The topic \"%1\" does not exist in the help file %2.").arg(context, QFileInfo(helpFile_).fileName()));
        return false;
    }
    showMessage({});
    browser_->setSource(topicUrl(index), QTextDocument::HtmlResource);
    browser_->verticalScrollBar()->setValue(0);
    return true;
}

void HelpViewer::showHelpOnHelp()
{
    present();
    showMessage({});
    browser_->setSource(helpOnHelpUrl(), QTextDocument::HtmlResource);
}
