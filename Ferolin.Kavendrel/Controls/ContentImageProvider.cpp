/*
 * Loads content pictures for Qt Quick off the calling thread. The engine's request id is turned
 * back into a file name, and a response object starts a task on the provider's own thread pool.
 * The task reads and decodes the file, then signals the image or the error text back to the
 * response, which stores both and announces that it is finished. Response and task share only a
 * cancellation flag, so neither needs the other to stay alive. Building an address and parsing an
 * id are inverse steps and must change together.
 */
#include "Ferolin.Kavendrel/Controls/ContentImageProvider.h"

#include "Ferolin.Kavendrel/Models/SettingData.h"

#include <QBuffer>
#include <QImageReader>
#include <QQmlEngine>
#include <QQuickTextureFactory>
#include <QRunnable>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

namespace Ferolin::Kavendrel::Controls {

namespace {

// A picture the engine no longer wants (the tile went) is not read at all.
struct LoadState {
    std::atomic<bool> Cancelled = false;
};

class DecodeTask : public QObject, public QRunnable {
    Q_OBJECT

public:
    // Holds its own copies of name and size and a share of the flag, so it never reaches back into
    // the response, which may be gone by the time a thread is free. The pool deletes the task
    // after run(), as QRunnable does by default.
    DecodeTask(QString fileName, QSize size, std::shared_ptr<LoadState> state)
        : m_fileName(std::move(fileName))
        , m_size(size)
        , m_state(std::move(state))
    {
    }

    void run() override
    {
        if (m_state->Cancelled)
            return;
        QString error;
        QImage image = ContentImageProvider::Decode(m_fileName, m_size, &error);
        // Emitted on the pool thread. The queued call carries copies of both arguments, so they
        // outlive this task.
        emit Done(image, error);
    }

signals:
    void Done(QImage image, QString error);

private:
    QString m_fileName;
    QSize m_size;
    std::shared_ptr<LoadState> m_state;
};

class ContentImageResponse : public QQuickImageResponse {
public:
    ContentImageResponse(const QString& fileName, const QSize& size, QThreadPool& pool)
    {
        if (fileName.isEmpty()) {
            m_error = QStringLiteral("Not a content picture.");
            // The engine connects to finished once this constructor has returned.
            QMetaObject::invokeMethod(this, &QQuickImageResponse::finished, Qt::QueuedConnection);
            return;
        }
        // Connected before the start below: a task already running could emit Done before anyone
        // listened.
        auto* task = new DecodeTask(fileName, size, m_state);
        // Queued to this response's thread; the connection goes with the response.
        connect(task, &DecodeTask::Done, this, [this](const QImage& image, const QString& error) {
            m_image = image;
            m_error = error;
            emit finished();
        });
        pool.start(task);
    }

    ~ContentImageResponse() override { m_state->Cancelled = true; }

    QQuickTextureFactory* textureFactory() const override
    {
        // A null factory goes with a failed load, whose reason is in errorString(); an empty error
        // string means success.
        return m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }
    void cancel() override { m_state->Cancelled = true; }

private:
    std::shared_ptr<LoadState> m_state = std::make_shared<LoadState>();
    QImage m_image;
    QString m_error;
};

} // namespace

ContentImageProvider::ContentImageProvider(int threads)
{
    // With threads at 0, a 16-core machine gets 4 threads and a single core gets 1.
    m_pool.setMaxThreadCount(threads > 0 ? threads : std::clamp(QThread::idealThreadCount(), 1, 4));
}

ContentImageProvider::~ContentImageProvider()
{
    // Drops the tasks still queued first, so the wait covers only those already running rather
    // than the whole backlog.
    m_pool.clear();
    m_pool.waitForDone();
}

void ContentImageProvider::InstallOn(QQmlEngine* engine)
{
    const QString id = QString::fromLatin1(ProviderId);
    // The engine takes ownership of the provider it is given, hence no delete here.
    if (engine && !engine->imageProvider(id))
        engine->addImageProvider(id, new ContentImageProvider());
}

QUrl ContentImageProvider::UrlFor(const QString& fileName, quint64 load)
{
    // Base64 keeps every character of a stored name (spaces, "#", "?", "%") intact.
    const QByteArray name = fileName.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QUrl(QStringLiteral("image://%1/%2/%3")
                    .arg(QLatin1String(ProviderId), QString::number(load), QString::fromLatin1(name)));
}

QString ContentImageProvider::FileNameOf(const QString& id)
{
    // The first slash ends the load number. The URL-safe Base64 alphabet has no slash, so the rest
    // is the whole name: "7/YS5wbmc" gives "a.png".
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    // Decoding aborts on a foreign character instead of skipping it, so a malformed id yields an
    // empty name and not a wrong one.
    const auto decoded = QByteArray::fromBase64Encoding(id.mid(slash + 1).toLatin1(),
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return QString::fromUtf8(*decoded);
}

QImage ContentImageProvider::Decode(const QString& fileName, const QSize& size, QString* error)
{
    std::optional<QByteArray> bytes;
    try {
        // This also runs on pool threads, which an exception must not leave, so a failure becomes
        // error text. error must not be null.
        bytes = Models::SettingData::LoadBytes(fileName);
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
        return {};
    }
    if (!bytes) {
        *error = QStringLiteral("No picture '%1' in the content folder.").arg(fileName);
        return {};
    }
    // The buffer reads bytes in place without a copy, so bytes has to outlive the reader.
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The tile stretches the picture to its square: decode it at that size straight away.
    if (size.isValid() && !size.isEmpty())
        reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull())
        *error = QStringLiteral("Cannot decode '%1': %2").arg(fileName, reader.errorString());
    return image;
}

QQuickImageResponse* ContentImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    return new ContentImageResponse(FileNameOf(id), requestedSize, m_pool);
}

} // namespace Ferolin::Kavendrel::Controls

#include "ContentImageProvider.moc"
