#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace KavendrelTest {

// Opened once by the test; a waiting call resumes on the next turn of the event loop.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// One call of a faked operation, waiting until the test answers it.
template <class T>
class PendingCall {
public:
    void Resolve(T value)
    {
        m_value = std::move(value);
        open();
    }
    // The call throws std::runtime_error with this text, as a failing transport would.
    void Fail(const QString& error)
    {
        m_error = error;
        open();
    }
    bool IsDone() const { return m_done; }

private:
    template <class>
    friend class ScriptedCall;

    void open()
    {
        if (m_done)
            return;
        m_done = true;
        emit m_gate.opened();
    }

    Gate m_gate;
    std::optional<T> m_value;
    QString m_error;
    bool m_done = false;
};

// The calls of one faked operation, in the order they were made. With an automatic
// reply every call completes at once; without one each call waits for the test.
template <class T>
class ScriptedCall {
public:
    ScriptedCall() = default;
    // Every call completes at once with this answer until the test says otherwise.
    explicit ScriptedCall(T autoReply)
        : AutoReply(std::move(autoReply))
    {
    }

    std::optional<T> AutoReply;

    int Count() const { return static_cast<int>(m_calls.size()); }
    PendingCall<T>& At(int index) { return *m_calls.at(index); }
    PendingCall<T>& Last() { return *m_calls.constLast(); }

    QCoro::Task<T> Take()
    {
        auto call = std::make_shared<PendingCall<T>>();
        m_calls.append(call);
        if (AutoReply)
            call->Resolve(*AutoReply);
        if (!call->m_done)
            co_await qCoro(&call->m_gate, &Gate::opened);
        if (!call->m_error.isEmpty())
            throw std::runtime_error(call->m_error.toStdString());
        co_return std::move(*call->m_value);
    }

private:
    QList<std::shared_ptr<PendingCall<T>>> m_calls;
};

} // namespace KavendrelTest
