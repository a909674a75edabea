/*
 * Checks the image provider that serves stored content pictures: the decoded size, the answer to a
 * failed load, file names carried through an address, and reading off the asking thread. Tests
 * write files into the content folder through SettingData, turn the name into an id with idOf(),
 * and let load() request it and wait for the finished signal. The pipe test makes its request by
 * hand instead, because it has to act between the request and the answer.
 */
#include "Ferolin.Kavendrel/Controls/ContentImageProvider.h"
#include "Ferolin.Kavendrel/Models/SettingData.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <chrono>
#include <future>
#include <memory>
#include <thread>

using Ferolin::Kavendrel::Controls::ContentImageProvider;
using Ferolin::Kavendrel::Models::SettingData;

namespace {

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The id the engine hands the provider for an address of ours.
QString idOf(const QString& fileName) { return ContentImageProvider::UrlFor(fileName, 1).path().mid(1); }

// Asks for a picture and waits until the answer is complete.
std::unique_ptr<QQuickImageResponse> load(ContentImageProvider& provider, const QString& id, QSize size = QSize(160, 160))
{
    // The response belongs to the caller of requestImageResponse(), so it is held in a unique_ptr
    // from the start.
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, size));
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    // A timeout only warns; the response is still returned and the checks of the calling test
    // decide.
    if (!finished.wait(60'000))
        qWarning("no answer for %s", qPrintable(id));
    return response;
}

} // namespace

class TestContentImageProvider : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The returned path is ignored: the call is made
    // because it creates the content folder.
    void init() { SettingData::FilePath(); }

    void pictureIsDecodedAtTheAskedSize()
    {
        // The name has spaces and a '#', which would start a fragment if it went into the address
        // unescaped.
        SettingData::SaveBytes(QStringLiteral("3_Ocean Trip #1_ocean.png"), png(64, 32));
        ContentImageProvider provider;
        const auto response = load(provider, idOf(QStringLiteral("3_Ocean Trip #1_ocean.png")));
        QCOMPARE(response->errorString(), QString());
        // textureFactory() hands over a new object that the caller has to delete.
        std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
        QVERIFY(texture);
        // Stretched to the tile's square, whatever its own proportions.
        QCOMPARE(texture->image().size(), QSize(160, 160));
        // Without a size it comes as it is.
        const auto whole = load(provider, idOf(QStringLiteral("3_Ocean Trip #1_ocean.png")), QSize());
        std::unique_ptr<QQuickTextureFactory> wholeTexture(whole->textureFactory());
        QCOMPARE(wholeTexture->image().size(), QSize(64, 32));
    }

    void failedLoadGivesNoPicture_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("no such file") << idOf(QStringLiteral("9_Gone_gone.png"));
        QTest::newRow("not a picture") << idOf(QStringLiteral("broken.png"));
        QTest::newRow("empty file") << idOf(QStringLiteral("empty.png"));
        QTest::newRow("a path out of the folder") << idOf(QStringLiteral("../setting.json"));
        // This row and the next skip idOf(), so the provider gets these ids exactly as written.
        QTest::newRow("not one of ours") << QStringLiteral("nonsense");
        QTest::newRow("no name") << QStringLiteral("1/");
    }

    void failedLoadGivesNoPicture()
    {
        QFETCH(QString, id);
        // The 8 bytes of the PNG signature followed by plain text: the start looks right, but
        // there is no picture to decode. The length 20 is 8 signature bytes, 11 of text and the
        // literal's closing zero.
        SettingData::SaveBytes(QStringLiteral("broken.png"), QByteArray("\x89PNG\r\n\x1a\n not really", 20));
        SettingData::SaveBytes(QStringLiteral("empty.png"), QByteArray());
        ContentImageProvider provider;
        const auto response = load(provider, id);
        // A failure has to show both ways: an error text and no texture factory.
        QVERIFY(!response->errorString().isEmpty());
        QVERIFY(!response->textureFactory());
    }

    void namesSurviveTheAddress_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "1_Moon_moon.png";
        // Each of these characters has a meaning of its own in a URL. The literal "%20" must come
        // back as three characters, not as a space.
        QTest::newRow("space, hash, query, percent") << "2_A b#c?d%20_e.png";
        QTest::newRow("not ASCII") << "3_月光_图.png";
    }

    void namesSurviveTheAddress()
    {
        QFETCH(QString, name);
        QCOMPARE(ContentImageProvider::FileNameOf(idOf(name)), name);
        // Qt Quick caches pictures by address, so a different number for the same name makes it
        // load the file again.
        QVERIFY(ContentImageProvider::UrlFor(name, 1) != ContentImageProvider::UrlFor(name, 2));
    }

    // The picture is read on another thread: a file that delivers its bytes only later
    // (a pipe) does not hold up the thread that asked for it.
    void readingDoesNotHoldUpTheAskingThread()
    {
#ifndef Q_OS_UNIX
        QSKIP("A pipe in the content folder needs a Unix file system.");
#else
        const QString pipe = SettingData::LocalPath() + QStringLiteral("/slow.png");
        // mkfifo() fails when the path exists, so a pipe left by an earlier run has to go first.
        QFile::remove(pipe);
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        std::promise<void> asked;
        const QByteArray bytes = png(20, 20);
        // The thread uses locals by reference, and opening a pipe for writing waits until a reader
        // has opened it too.
        std::thread writer([&] {
            // A provider that read on the asking thread would block until this opens the
            // pipe; the deadline makes such a fault a failure instead of a hang.
            asked.get_future().wait_for(std::chrono::seconds(30));
            QFile out(pipe);
            if (out.open(QIODevice::WriteOnly))
                out.write(bytes);
        });

        ContentImageProvider provider;
        const auto started = std::chrono::steady_clock::now();
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(idOf(QStringLiteral("slow.png")), QSize()));
        // The limit lies below the writer's 30 seconds: a provider that reads on this thread is
        // stuck until then, so it measures at least 30 and fails against 20.
        const bool returnedAtOnce = std::chrono::steady_clock::now() - started < std::chrono::seconds(20);
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        // The bytes are released only now, with the spy already listening, so the finished signal
        // for them cannot be missed.
        asked.set_value();
        // Joined before the checks, because a failing check returns at once and destroying a
        // thread that is still joinable ends the program.
        writer.join();
        QVERIFY(returnedAtOnce);
        // The signal may have come already, and wait() only waits for a further one, so the count
        // is looked at first.
        QVERIFY(finished.count() > 0 || finished.wait(60'000));
        QCOMPARE(response->errorString(), QString());
        std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
        QCOMPARE(texture->image().size(), QSize(20, 20));
#endif
    }
};

QTEST_MAIN(TestContentImageProvider)
#include "tst_ContentImageProvider.moc"
