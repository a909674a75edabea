/*
 * Talks to the back-end services over HTTP with JSON bodies and refreshes the local content
 * catalogue and its images. Each operation builds an address from the current settings, encodes
 * its message and goes through get or post to send, which applies the time and size limits and
 * returns any HTTP status as an Answer. A broken exchange is thrown as HttpServiceException
 * instead. Some operations turn exceptions into an empty result, partly with a status message,
 * while the team, binding and experience calls let them reach the caller.
 */
#include "Ferolin.Kavendrel/Services/DevHttpService.h"

#include "Ferolin.Kavendrel/AppJsonSerializerContext.h"
#include "Ferolin.Kavendrel/Models/AliveData.h"
#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Services/HttpServiceException.h"
#include "Ferolin.Kavendrel/Utils/Console.h"
#include "Ferolin.Kavendrel/Utils/CultureFormat.h"
#include "Ferolin.Message/Http/BindUserRequestMessage.h"
#include "Ferolin.Message/Http/BindUserResponseMessage.h"
#include "Ferolin.Message/Http/ContentData.h"
#include "Ferolin.Message/Http/GetTeamResponseMessage.h"
#include "Ferolin.Message/Http/RegisterDeviceRequestMessage.h"
#include "Ferolin.Message/Http/RegisterDeviceResponseMessage.h"
#include "Ferolin.Message/Http/ScanStopDeviceRequestMessage.h"

#include <QCoroNetworkReply>
#include <QIODevice>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <cstring>

namespace Ferolin::Kavendrel::Services {
using namespace Ferolin::Message;
using namespace Ferolin::Message::Http;
using Models::SettingData;

namespace {

enum class Service { Zel, User, Scan };

// An absent text becomes a null string. An unset server setting therefore yields an address such
// as "/device", which send rejects as InvalidAddress.
QString text(const Text& t) { return t ? QString::fromStdString(*t) : QString(); }

// The address an operation starts from; every call reads the settings anew.
QString baseAddress(Service service)
{
    const auto& settings = SettingData::Instance();
    // The development server replaces all three services at once, whichever one was asked for.
    if (settings.DevFlag)
        return text(settings.DevServer);
    switch (service) {
    case Service::Zel:
        return text(settings.ZelServer);
    case Service::User:
        return text(settings.UserServer);
    case Service::Scan:
        return text(settings.ScanServer);
    }
    return {};
}

QString describe(const std::exception& e)
{
    // The kind is put in front, as in "Timeout: ...", so that a log line tells the failures of
    // send apart.
    if (const auto* http = dynamic_cast<const HttpServiceException*>(&e))
        return QString::fromStdString(http->Kind()) + QStringLiteral(": ") + QString::fromUtf8(e.what());
    if (dynamic_cast<const JsonException*>(&e))
        return QStringLiteral("JsonException: ") + QString::fromUtf8(e.what());
    return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
}

template <class T> QByteArray encode(const T& value, const JsonSerializerOptions& options)
{
    const std::string json = AppJsonSerializerContext::Serialize(value, options);
    return QByteArray(json.data(), static_cast<qsizetype>(json.size()));
}

template <class T> std::optional<T> decode(const QByteArray& body, const JsonSerializerOptions& options)
{
    // The view points into body and copies nothing, so it is valid only while body lives. A UTF-8
    // byte order mark is cut off before the text reaches the parser.
    std::string_view json(body.constData(), static_cast<std::size_t>(body.size()));
    if (json.starts_with("\xEF\xBB\xBF"))
        json.remove_prefix(3);
    return AppJsonSerializerContext::Deserialize<T>(json, options);
}

HttpServiceException statusFailure(const DevHttpService::Answer& answer)
{
    return HttpServiceException("HttpStatus",
        "Response status code does not indicate success: " + std::to_string(answer.Status) + ".");
}

// Errors that Qt derives from an HTTP status; every other error means the exchange broke.
bool isStatusError(QNetworkReply::NetworkError e)
{
    // ContentReSendError lies inside the numeric range of the content errors but means that the
    // request could not be sent again, so it is taken out and counts as a broken exchange.
    // ProtocolInvalidOperationError is Qt's error for status 400 and lies outside both ranges.
    return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError
               && e != QNetworkReply::ContentReSendError)
        || e == QNetworkReply::ProtocolInvalidOperationError
        || (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

struct DeleteLater {
    // The coroutine may be resumed from within one of the reply's own signals; deleting the reply
    // there and then would destroy an object still in use, so deletion waits for the event loop.
    void operator()(QObject* o) const { o->deleteLater(); }
};

// The request body as a device that can be read once and never rewound. Qt's HTTP layer
// sends a request again when a connection closes before any answer; it cannot rewind this
// device, so it fails the request instead, and no call ever reaches the back end twice.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes, QObject* parent)
        : QIODevice(parent)
        , m_bytes(std::move(bytes))
    {
        // The device must be open for reading before it is handed to the network manager.
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    // The base class may hold bytes in its own buffer that were already taken from m_bytes, so
    // both are added.
    qint64 bytesAvailable() const override { return m_bytes.size() - m_offset + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        // m_offset never passes the end: with 10 bytes, an offset of 8 and max 4, n is 2. Once all
        // is read the result is 0.
        const qint64 n = std::min(max, m_bytes.size() - m_offset);
        std::memcpy(data, m_bytes.constData() + m_offset, static_cast<std::size_t>(n));
        m_offset += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_offset = 0;
};

} // namespace

DevHttpService::DevHttpService(int timeoutMs, std::shared_ptr<IStatusText> status)
    : m_network(std::make_unique<QNetworkAccessManager>())
    , m_options(AppJsonSerializerContext::WireOptions())
    , m_timeoutMs(timeoutMs)
    , m_status(std::move(status))
{
    AppJsonSerializerContext::Default();
}

void DevHttpService::reportCantContact()
{
    // Nothing is written without a status target, nor while UpdatingFlag is set.
    if (m_status && !m_status->UpdatingFlag())
        m_status->SetStatusMessage(QStringLiteral("Can't contact server."));
}

DevHttpService::~DevHttpService() = default;

QString DevHttpService::GetBaseHost()
{
    const auto& settings = SettingData::Instance();
    return text(settings.DevFlag ? settings.DevServer : settings.ZelServer);
}

// The arguments are taken by value because this is a coroutine: references could dangle once it
// suspends. A status such as 404 is returned as an Answer for the caller to judge; a bad address,
// a timeout, an oversized body and a broken connection throw.
QCoro::Task<DevHttpService::Answer> DevHttpService::send(QByteArray verb, QString address, QByteArray body,
    Deadline deadline)
{
    const QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        throw HttpServiceException("InvalidAddress", "'" + address.toStdString() + "' is not an absolute http or https address.");

    QNetworkRequest request(url);
    // A null body marks a request without content, as get passes it; an empty but non-null body
    // would still get the content type.
    if (!body.isNull())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
    // The length must be set by hand, since Qt is told not to buffer the upload and cannot learn
    // it from a sequential device. It is read before body is moved away below.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* device = new OneShotBody(std::move(body), nullptr);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(m_network->sendCustomRequest(request, verb, device));
    // The reply owns the body from here on, so the body lives as long as the upload may read from
    // it.
    device->setParent(reply.get());

    // One deadline for the whole request (or up to its headers), not an inactivity timer.
    bool timedOut = false;
    bool tooLarge = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply.get(), [&] {
        // The flag is set before abort because abort makes the reply finish, and the code after
        // the wait reads the flag to learn why.
        timedOut = true;
        reply->abort();
    });
    auto checkSize = [&] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        // The declared length stops a large answer before its body arrives; the byte count covers
        // answers that declare none. Nothing is read before the end, so bytesAvailable is the
        // whole body so far. Exactly MaxBodyBytes still passes.
        if ((declared.isValid() && declared.toLongLong() > MaxBodyBytes) || reply->bytesAvailable() > MaxBodyBytes) {
            tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&] {
        // With Deadline::Headers the body may then take any time, though its size stays limited.
        if (deadline == Deadline::Headers)
            timer.stop();
        checkSize();
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), checkSize);
    timer.start(m_timeoutMs);

    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished();
    timer.stop();

    // The two flags are checked first: abort leaves an error on the reply too, which would
    // otherwise be reported as "Network".
    if (timedOut)
        throw HttpServiceException("Timeout",
            "The request to '" + address.toStdString() + "' was canceled after " + std::to_string(m_timeoutMs) + " ms.");
    if (tooLarge)
        throw HttpServiceException("TooLarge", "The answer from '" + address.toStdString() + "' is larger than "
                + std::to_string(MaxBodyBytes) + " bytes.");
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer came. With one, an error that does not stem from it, such as
    // a connection lost in mid-body after 200, still fails, so a truncated body is not returned.
    if (!status.isValid() || (reply->error() != QNetworkReply::NoError && !isStatusError(reply->error())))
        throw HttpServiceException("Network", reply->errorString().toStdString());
    co_return Answer{status.toInt(), reply->readAll()};
}

QCoro::Task<DevHttpService::Answer> DevHttpService::get(QString address, Deadline deadline)
{
    // This is no coroutine itself: it hands on the task of send, which holds the arguments in its
    // own frame.
    return send("GET", std::move(address), QByteArray(), deadline);
}

QCoro::Task<DevHttpService::Answer> DevHttpService::post(QString address, QByteArray body)
{
    return send("POST", std::move(address), std::move(body), Deadline::WholeExchange);
}

// 0 stands for a failed registration. A refusing status gives 0 without a message; an exception
// also reports "Can't contact server." unless quiet is set.
QCoro::Task<int> DevHttpService::RegisterDeviceAsync(QString mac, QString brand, bool quiet)
{
    try {
        RegisterDeviceRequestMessage message;
        message.Mac = mac.toStdString();
        message.Sn = (QStringLiteral("Demo") + Utils::GeneralDateTime(QDateTime::currentDateTime())).toStdString();
        message.Brand = brand.toStdString();
        message.Model = "Pico";
        const Answer answer = co_await post(baseAddress(Service::Zel) + QStringLiteral("/device"), encode(message, m_options));
        if (!answer.Success())
            co_return 0;
        const auto registered = decode<RegisterDeviceResponseMessage>(answer.Body, m_options);
        if (!registered)
            throw HttpServiceException("UnreadableAnswer", "The registration answer is empty.");
        co_return registered->Id;
    } catch (const std::exception&) {
        if (!quiet)
            reportCantContact();
    }
    co_return 0;
}

QCoro::Task<std::optional<QString>> DevHttpService::GetMapAliveAsync()
{
    try {
        const Answer answer = co_await get(baseAddress(Service::Zel) + QStringLiteral("/Map/alive"));
        // Thrown so that a refusing status ends in the handler below and is reported like a lost
        // connection. An answer without a time gives nullopt silently.
        if (!answer.Success())
            throw statusFailure(answer);
        const auto alive = decode<Models::AliveData>(answer.Body, m_options);
        if (!alive || !alive->Time)
            co_return std::nullopt;
        co_return QString::fromStdString(*alive->Time);
    } catch (const std::exception&) {
        reportCantContact();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QStringList>> DevHttpService::ListAllOnlineDevicesAsync()
{
    try {
        const Answer answer = co_await get(baseAddress(Service::Scan) + QStringLiteral("/Scan/ListAllOnlineDevices"));
        if (!answer.Success())
            co_return std::nullopt;
        const auto list = decode<std::vector<Text>>(answer.Body, m_options);
        // nullopt means that the list could not be had, whereas an empty list means that no device
        // is online. No failure here is reported.
        if (!list)
            co_return std::nullopt;
        QStringList result;
        for (const auto& entry : *list)
            result << text(entry);
        co_return result;
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

// A refusing status gives the pair 0 and nullopt. Other failures are not caught here and reach the
// caller.
QCoro::Task<std::pair<int, std::optional<QStringList>>> DevHttpService::CreateTeamAsync(Models::Team team)
{
    const Answer answer = co_await post(baseAddress(Service::User) + QStringLiteral("/Teams"), encode(team, m_options));
    if (!answer.Success())
        co_return std::pair<int, std::optional<QStringList>>(0, std::nullopt);
    const auto created = decode<GetTeamResponseMessage>(answer.Body, m_options);
    if (!created || !created->TeamDataVo || !created->TeamDataVo->UserDataVos)
        throw HttpServiceException("UnreadableAnswer", "The team answer holds no team data.");
    QStringList users;
    for (const auto& user : *created->TeamDataVo->UserDataVos) {
        if (!user)
            throw HttpServiceException("UnreadableAnswer", "The team answer holds an empty user.");
        // User 7 named "Guest" becomes "7:Guest"; a user without a name becomes "7:".
        users << QString::number(user->UserId) + QLatin1Char(':') + text(user->Name);
    }
    co_return std::pair<int, std::optional<QStringList>>(created->TeamDataVo->TeamId, users);
}

QCoro::Task<bool> DevHttpService::BindUserAsync(int teamId, int userId, int deviceId)
{
    BindUserRequestMessage message; // with a fresh device
    message.Device->DeviceId = deviceId;
    message.Device->UserId = userId;
    message.Device->TeamId = teamId;
    const Answer answer = co_await post(baseAddress(Service::Scan) + QStringLiteral("/Scan/DeviceBindUser"),
        encode(message, m_options));
    if (!answer.Success())
        co_return false;
    // An exception thrown while decoding leaves the call before it can return true.
    decode<BindUserResponseMessage>(answer.Body, m_options); // must read; its content is not used
    co_return true;
}

QCoro::Task<bool> DevHttpService::StartExperienceAsync(TeamStartExperienceRequestMessage request)
{
    const Answer answer = co_await post(baseAddress(Service::Scan) + QStringLiteral("/Scan/startExperience"),
        encode(request, m_options));
    co_return answer.Success();
}

QCoro::Task<bool> DevHttpService::StopExperienceAsync(int deviceId, bool turnOff)
{
    ScanStopDeviceRequestMessage message;
    message.DeviceId = deviceId;
    message.IsTurnOff = turnOff;
    const Answer answer = co_await post(baseAddress(Service::Scan) + QStringLiteral("/Scan/stopExperience"),
        encode(message, m_options));
    co_return answer.Success();
}

QCoro::Task<bool> DevHttpService::UpdateContentAsync()
{
    try {
        // The task has to be awaited inside the try block, so that what updateContent throws is
        // caught here. Its plain false, for a missing or empty catalogue, passes without a
        // message.
        co_return co_await updateContent();
    } catch (const std::exception&) {
        reportCantContact();
    }
    co_return false;
}

QCoro::Task<bool> DevHttpService::updateContent()
{
    const Answer answer = co_await get(baseAddress(Service::Zel) + QStringLiteral("/ZEL/deploy"));
    if (!answer.Success())
        throw statusFailure(answer);
    const auto catalogue = decode<ContentData>(answer.Body, m_options);
    if (!catalogue)
        co_return false;
    if (!catalogue->Contents)
        throw HttpServiceException("UnreadableAnswer", "The catalogue's content list is null.");
    // An empty catalogue leaves the stored list as it is instead of clearing it.
    if (catalogue->Contents->empty())
        co_return false;

    // The new list is built apart: a failure part-way, or a second update running at the
    // same time, never leaves a mixed list behind.
    std::vector<Models::ContentEntry> contents;
    const QString cdn = text(catalogue->Cdn);
    for (const auto& entry : *catalogue->Contents) {
        if (!entry)
            throw HttpServiceException("UnreadableAnswer", "The catalogue holds an empty entry.");
        const QString name = text(entry->Name);
        const QString icon = text(entry->Icon);
        // Both parts are encoded separately, so a slash inside a name does not add a path level:
        // the name "a b/c" with the icon "i.png" gives "/Res/a%20b%2Fc/i.png".
        const QString address = cdn + QStringLiteral("/Res/") + QString::fromLatin1(QUrl::toPercentEncoding(name))
            + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(icon));
        const QString fileName = SettingData::ContentImageFileName(entry->ID, name, icon);
        // Checked before the download, so an unusable name costs no request.
        if (!SettingData::IsPlainFileName(fileName)) {
            Utils::Console::WriteLine(QStringLiteral("SaveBytes failed (IndexedDB/local): InvalidFileName: '")
                + fileName + QStringLiteral("' is not a plain file name of the content folder."));
            continue;
        }

        QByteArray bytes;
        try {
            // The time limit covers only the wait for the headers, so a large image on a slow line
            // may take longer than m_timeoutMs.
            const Answer image = co_await get(address, Deadline::Headers);
            if (!image.Success())
                throw statusFailure(image);
            bytes = image.Body;
        } catch (const std::exception& e) {
            Utils::Console::WriteLine(QStringLiteral("Fetch image failed: ") + address + QStringLiteral("; ") + describe(e));
            // An image that cannot be fetched drops its own entry only; the loop goes on with the
            // others.
            continue;
        }
        try {
            SettingData::SaveBytes(fileName, bytes);
        } catch (const std::exception& e) {
            Utils::Console::WriteLine(QStringLiteral("SaveBytes failed (IndexedDB/local): ") + describe(e));
            continue;
        }
        // Reached only after the image was saved, so the new list names no entry whose image
        // failed in this run.
        contents.push_back({entry->ID, entry->Name, entry->Icon});
    }

    auto& settings = SettingData::Instance();
    // From here on there is no co_await, so no other coroutine of this thread runs between the
    // swap and the save. The copy serves to put the old list back when Save throws, which keeps
    // the settings in memory from running ahead of the stored ones; the exception then goes on to
    // UpdateContentAsync.
    auto previous = settings.ContentList;
    if (!settings.ContentList)
        settings.ContentList.emplace();
    *settings.ContentList = std::move(contents);
    try {
        settings.Save();
    } catch (...) {
        settings.ContentList = std::move(previous);
        throw;
    }
    co_return true;
}

} // namespace Ferolin::Kavendrel::Services
