#include "cupsjob.h"

#include <cups/cups.h>

struct CupsJob::Private {
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr;
};

CupsJob::~CupsJob()
{
    cancel();
    release();
}

void CupsJob::release()
{
    if (!d_)
        return;
    if (d_->info)
        cupsFreeDestInfo(d_->info);
    if (d_->dest)
        cupsFreeDests(1, d_->dest);
    delete d_;
    d_ = nullptr;
}

bool CupsJob::fail(const QString& what)
{
    const QString reason = QString::fromUtf8(cupsLastErrorString());
    error_ = reason.isEmpty() ? what : what + QStringLiteral(": ") + reason;
    return false;
}

bool CupsJob::create(const QString& queue, const QString& title, const Options& options)
{
    cancel();
    release();
    id_ = 0;
    submitted_ = false;
    error_.clear();
    queue_ = queue;

    const qsizetype slash = queue.indexOf(u'/');
    const QByteArray name = queue.left(slash).toUtf8();
    const QByteArray instance = slash < 0 ? QByteArray() : queue.mid(slash + 1).toUtf8();
    d_ = new Private;
    d_->dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.isEmpty() ? nullptr : name.constData(),
                                instance.isEmpty() ? nullptr : instance.constData());
    if (!d_->dest)
        return fail(QStringLiteral("no print queue %1").arg(queue));
    queue_ = QString::fromUtf8(d_->dest->name);
    d_->info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d_->dest);
    if (!d_->info)
        return fail(QStringLiteral("cannot reach print queue %1").arg(queue_));

    // The queue's (or instance's) saved options first, then this job's.
    int count = 0;
    cups_option_t* list = nullptr;
    for (int i = 0; i < d_->dest->num_options; ++i)
        count = cupsAddOption(d_->dest->options[i].name, d_->dest->options[i].value, count, &list);
    for (const auto& [key, value] : options)
        count = cupsAddOption(key.toUtf8().constData(), value.toUtf8().constData(), count, &list);

    int id = 0;
    const ipp_status_t status =
        cupsCreateDestJob(CUPS_HTTP_DEFAULT, d_->dest, d_->info, &id, title.toUtf8().constData(), count, list);
    cupsFreeOptions(count, list);
    if (status > IPP_STATUS_OK_CONFLICTING || id <= 0)
        return fail(QStringLiteral("print queue %1 refused the job").arg(queue_));
    id_ = id;
    return true;
}

bool CupsJob::submit(const QByteArray& pdf, const QString& documentName)
{
    if (!d_ || id_ <= 0 || submitted_)
        return false;
    const http_status_t started = cupsStartDestDocument(
        CUPS_HTTP_DEFAULT, d_->dest, d_->info, id_, documentName.toUtf8().constData(), CUPS_FORMAT_PDF, 0, nullptr, 1);
    if (started != HTTP_STATUS_CONTINUE)
        return fail(QStringLiteral("print queue %1 refused the document").arg(queue_));
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), static_cast<size_t>(pdf.size())) !=
        HTTP_STATUS_CONTINUE) {
        cupsFinishDestDocument(CUPS_HTTP_DEFAULT, d_->dest, d_->info);
        return fail(QStringLiteral("cannot send the document to print queue %1").arg(queue_));
    }
    if (cupsFinishDestDocument(CUPS_HTTP_DEFAULT, d_->dest, d_->info) > IPP_STATUS_OK_CONFLICTING)
        return fail(QStringLiteral("print queue %1 refused the document").arg(queue_));
    submitted_ = true;
    return true;
}

void CupsJob::cancel()
{
    if (!d_ || id_ <= 0 || submitted_)
        return;
    // A job without its document would wait in the queue for good.
    cupsCancelDestJob(CUPS_HTTP_DEFAULT, d_->dest, id_);
    id_ = 0;
}

QString defaultCupsQueue()
{
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest)
        return {};
    QString name = QString::fromUtf8(dest->name);
    if (dest->instance)
        name += u'/' + QString::fromUtf8(dest->instance);
    cupsFreeDests(1, dest);
    return name;
}
