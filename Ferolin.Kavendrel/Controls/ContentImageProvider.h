#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QUrl>

class QQmlEngine;

namespace Ferolin::Kavendrel::Controls {

// The pictures of the content folder for the Home page's gallery, as
// "image://content/<load>/<name>": the file is read through SettingData::LoadBytes and
// decoded on a worker thread, at the size the view asks for, so a gallery of hundreds of
// pictures never holds the window up. A missing, unreadable or broken file ends the load
// with an error and the view shows nothing for it.
class ContentImageProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char* ProviderId = "content";

    // threads: decoding threads; 0 takes the machine's cores, at most four.
    explicit ContentImageProvider(int threads = 0);
    ~ContentImageProvider() override;

    // Gives the engine its provider unless it has one already.
    static void InstallOn(QQmlEngine* engine);

    // The address of a stored content picture. load tells loads of the same file apart,
    // so each one reads the file anew instead of taking a cached picture.
    static QUrl UrlFor(const QString& fileName, quint64 load);
    // The file name inside an id the engine hands over ("<load>/<name>"); empty when the
    // id is not one of ours.
    static QString FileNameOf(const QString& id);

    // Reads and decodes a picture on the calling thread; a null image and the reason when
    // it fails. A valid size scales the picture to exactly that size.
    static QImage Decode(const QString& fileName, const QSize& size, QString* error);

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

private:
    QThreadPool m_pool;
};

} // namespace Ferolin::Kavendrel::Controls
