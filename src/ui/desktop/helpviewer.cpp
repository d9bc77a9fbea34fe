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
#include <QVBoxLayout>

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
QString keepTopicAnchors(QString html)
{
    static const QRegularExpression intoBlock(
        uR"re(<a\s+name\s*=\s*"([^"]*)"\s*>\s*</a>(\s*)(<(?:h[1-6]|p|div|pre|blockquote)\b[^>]*>))re"_s,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression empty(uR"re(<a\s+name\s*=\s*"([^"]*)"\s*>\s*</a>)re"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    html.replace(intoBlock, u"\\2\\3<a name=\"\\1\"></a>"_s);
    html.replace(empty, u"<a name=\"\\1\">&#8203;</a>"_s);
    return html;
}

class HelpText : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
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
    connect(browser_, &QTextEdit::selectionChanged, this, [this] { announceLink(); });
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser_->documentTitle();
        setWindowTitle(title.isEmpty() ? tr("Help") : title);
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
    if (const QString link = selectedLink(); !link.isEmpty())
        announce(browser_, link + tr(" link"));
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
    helpFile_ = info.absoluteFilePath();
    showMessage({});
    // Always from the top: the contents page opens the document.
    browser_->setSource(QUrl::fromLocalFile(helpFile_), QTextDocument::HtmlResource);
    browser_->verticalScrollBar()->setValue(0);
    return true;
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
    QStringList names;
    const QTextDocument* doc = browser_->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            names << it.fragment().charFormat().anchorNames();
    }
    return names;
}

bool HelpViewer::jumpId(const QString& context)
{
    present();
    if (helpFile_.isEmpty()) {
        showMessage(tr("No help file is open, so the topic \"%1\" cannot be shown.").arg(context));
        return false;
    }
    const QUrl file = QUrl::fromLocalFile(helpFile_);
    if (browser_->source().adjusted(QUrl::RemoveFragment) != file)
        browser_->setSource(file, QTextDocument::HtmlResource);

    const QStringList names = contexts();
    const auto found = std::find_if(names.begin(), names.end(),
                                    [&](const QString& n) { return n.compare(context, Qt::CaseInsensitive) == 0; });
    if (found == names.end()) {
        showMessage(
            tr("The topic \"%1\" does not exist in the help file %2.").arg(context, QFileInfo(helpFile_).fileName()));
        return false;
    }
    showMessage({});
    QUrl topic = file;
    topic.setFragment(*found);
    browser_->setSource(topic, QTextDocument::HtmlResource);
    browser_->scrollToAnchor(*found);
    return true;
}

void HelpViewer::showHelpOnHelp()
{
    present();
    showMessage({});
    browser_->setSource(helpOnHelpUrl(), QTextDocument::HtmlResource);
}
