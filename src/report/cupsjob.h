#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One job on a print queue, made through the print system's own client
// library so that its outcome is seen: Qt's own path hands the job over and
// drops whether the print system took it. The server is the one the
// client library is pointed at (CUPS_SERVER, client.conf).
class CupsJob {
public:
    using Options = QList<QPair<QString, QString>>;

    CupsJob() = default;
    // Cancels a job that was created but never finished.
    ~CupsJob();
    CupsJob(const CupsJob&) = delete;
    CupsJob& operator=(const CupsJob&) = delete;

    // Creates a job titled `title` on `queue` ("name" or "name/instance"),
    // with the queue's saved options overlaid by `options`. False, with
    // error() saying why, when the print system did not create it.
    bool create(const QString& queue, const QString& title, const Options& options);
    // Hands the job its one document, a PDF, and closes it. True only when
    // the print system accepted the whole document.
    bool submit(const QByteArray& pdf, const QString& documentName);
    // Withdraws a job that was created and not yet submitted.
    void cancel();

    int id() const { return id_; }
    const QString& error() const { return error_; }

private:
    void release();
    bool fail(const QString& what);

    struct Private;
    Private* d_ = nullptr;
    int id_ = 0;
    bool submitted_ = false;
    QString queue_;
    QString error_;
};

// The print system's default queue, or an empty string when it has none or
// cannot be reached.
QString defaultCupsQueue();
