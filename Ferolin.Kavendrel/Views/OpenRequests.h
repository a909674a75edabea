#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QList>
#include <QPointer>

namespace Ferolin::Kavendrel::Views {

// The questions a host of the main window has handed to its markup and not seen answered
// (a message box, a folder dialog). Request has result(), isFinished(), dismiss() and the
// signal finishedChanged, and answers exactly once.
template <class Request>
class OpenRequests {
public:
    // Questions still open when the window goes count as closed without an answer.
    ~OpenRequests() { DismissAll(); }

    void Track(Request* request)
    {
        m_open.removeIf([](const QPointer<Request>& open) { return open.isNull(); });
        m_open.append(request);
    }

    // Waits for the request's answer, then lets it go. The request is no child of the
    // host: it must outlive it until its asker has resumed.
    static auto AnswerOf(Request* request) -> QCoro::Task<decltype(request->result())>
    {
        if (!request->isFinished())
            co_await qCoro(request, &Request::finishedChanged);
        const auto answer = request->result();
        request->deleteLater();
        co_return answer;
    }

    void DismissAll()
    {
        for (const QPointer<Request>& request : std::as_const(m_open)) {
            if (request)
                request->dismiss();
        }
        m_open.clear();
    }

private:
    QList<QPointer<Request>> m_open;
};

} // namespace Ferolin::Kavendrel::Views
