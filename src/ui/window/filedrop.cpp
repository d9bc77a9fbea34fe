/*
 * Adds file dropping to a window from outside, through an event filter that the window owns. The
 * same check, droppedFile, decides while dragging and again at the drop, so what the pointer
 * promises matches what is taken.
 */
#include "filedrop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

// Gives the absolute path of the one file dragged, or the empty text as the refusal. isFile()
// turns down folders and also names that no longer exist.
QString droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    const QFileInfo file(urls.first().toLocalFile());
    return file.isFile() ? file.absoluteFilePath() : QString();
}

class FileDropFilter : public QObject {
public:
    FileDropFilter(QObject* parent, std::function<void(const QString&)> open) : QObject(parent), open_(std::move(open))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!droppedFile(drag->mimeData()).isEmpty())
                drag->acceptProposedAction();
            else
                drag->ignore();
            // True ends the handling here even after a refusal, so the window's own drag handlers
            // do not see the event.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString path = droppedFile(drop->mimeData());
            if (path.isEmpty()) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            // After the drop has finished: the save prompt must not hold up
            // the program the file came from.
            QMetaObject::invokeMethod(
                this, [this, path] { open_(path); }, Qt::QueuedConnection);
            return true;
        }
        default:
            return false;
        }
    }

private:
    std::function<void(const QString&)> open_;
};

} // namespace

void acceptFileDrops(QWidget* window, std::function<void(const QString&)> open)
{
    // Without this Qt sends the window no drag events, and the filter would have nothing to act
    // on.
    window->setAcceptDrops(true);
    window->installEventFilter(new FileDropFilter(window, std::move(open)));
}
