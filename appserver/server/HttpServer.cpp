#include "HttpServer.h"

#include "ApiService.h"
#include "CallGate.h"
#include "Protocol.h"

#include <httplib.h>
#include <sys/socket.h>

namespace zvk::server {

struct HttpServer::Impl {
    Settings settings;
    ApiService &api;
    ServerLog &log;
    std::unique_ptr<httplib::Server> server;
    std::unique_ptr<CallGate> gate;
    int listenFd = -1; // the listening socket, once made
    // The library listens with a queue of 5 pending connections: a burst of clients
    // connecting at once (twenty workstations logging in after a restart) overflows it, and
    // the dropped connection attempts are retried by their systems only a second later.  The
    // bound socket is told to queue as many as the system allows.
    void widenListenQueue()
    {
        if (listenFd >= 0)
            ::listen(listenFd, SOMAXCONN);
    }
};

namespace {

QString peerOf(const httplib::Request &req)
{
    return QString::fromStdString(req.remote_addr) + u':' + QString::number(req.remote_port);
}

void send(httplib::Response &res, const ApiReply &reply, CallGate::Slot slot = {})
{
    res.status = reply.status;
    if (reply.stream) {
        std::shared_ptr<StreamedAnswer> answer = reply.stream;
        // The first piece is read before anything is sent: a short list is complete in it and
        // goes out whole, with its length, in one write (no chunks, no extra wake-ups).
        std::string first;
        StreamedAnswer::Step step = answer->pump([&first](const char *data, size_t size) {
            first.append(data, size);
            return true;
        });
        if (step != StreamedAnswer::More) {
            slot.release();
            res.set_content(std::move(first), protocol::kContentType);
            return;
        }
        // A longer list: the rest goes out in chunks as the database yields the rows; the
        // answer (and with it the pooled connection) is dropped when the response ends, also
        // when the peer went away.  The call keeps its slot at the gate while the database
        // works for it.
        auto held = std::make_shared<CallGate::Slot>(std::move(slot));
        auto pending = std::make_shared<std::string>(std::move(first));
        res.set_chunked_content_provider(protocol::kContentType, [answer, held, pending](size_t, httplib::DataSink &sink) {
            if (!pending->empty()) {
                const bool sent = sink.write(pending->data(), pending->size());
                pending->clear();
                pending->shrink_to_fit();
                if (!sent) {
                    held->release();
                    return false;
                }
            }
            const StreamedAnswer::Step step = answer->pump([&sink](const char *data, size_t size) {
                return sink.write(data, size);
            });
            if (step != StreamedAnswer::More)
                held->release();
            if (step == StreamedAnswer::Done)
                sink.done();
            return step != StreamedAnswer::PeerGone;
        });
        return;
    }
    res.set_content(reply.body.constData(), size_t(reply.body.size()), protocol::kContentType);
}

QByteArray bodyOf(const httplib::Request &req)
{
    return QByteArray::fromRawData(req.body.data(), qsizetype(req.body.size()));
}

QString authorizationOf(const httplib::Request &req)
{
    return QString::fromStdString(req.get_header_value("Authorization"));
}

} // namespace

HttpServer::HttpServer(Settings settings, ApiService &service, ServerLog &serverLog)
    : d(std::make_unique<Impl>(Impl{std::move(settings), service, serverLog, nullptr}))
{
    if (!d->settings.tlsCert.isEmpty()) {
        d->server = std::make_unique<httplib::SSLServer>(d->settings.tlsCert.toLocal8Bit().constData(),
                                                         d->settings.tlsKey.toLocal8Bit().constData());
    } else {
        d->server = std::make_unique<httplib::Server>();
    }
    httplib::Server &s = *d->server;
    const size_t threads = size_t(qMax(1, d->settings.threads));
    s.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    s.set_payload_max_length(size_t(d->settings.maxBodyBytes));
    s.set_keep_alive_max_count(1000);
    s.set_keep_alive_timeout(5);
    s.set_read_timeout(60, 0);
    s.set_write_timeout(300, 0);
    s.set_tcp_nodelay(true);
    int *listenFd = &d->listenFd;
    s.set_socket_options([listenFd](socket_t sock) {
        httplib::default_socket_options(sock);
        *listenFd = int(sock); // the last socket made is the one bound (failed ones are closed)
    });

    ApiService &api = d->api;
    if (d->settings.callSlots > 0)
        d->gate = std::make_unique<CallGate>(d->settings.callSlots, d->settings.longCallMs);
    CallGate *gate = d->gate.get();
    s.Get(protocol::kHealthPath, [&api](const httplib::Request &, httplib::Response &res) { send(res, api.health()); });
    s.Get(protocol::kVersionPath, [&api](const httplib::Request &req, httplib::Response &res) {
        send(res, api.version(peerOf(req)));
    });
    s.Post(protocol::kLoginPath, [&api](const httplib::Request &req, httplib::Response &res) {
        send(res, api.login(bodyOf(req), peerOf(req)));
    });
    s.Post(protocol::kLogoutPath, [&api](const httplib::Request &req, httplib::Response &res) {
        send(res, api.logout(authorizationOf(req)));
    });
    // Calls take turns at the gate; the answer's bytes go out after the slot is given back
    // (an open keeps it while its rows are stepped and streamed).
    s.Post(protocol::kOpenPath, [&api, gate](const httplib::Request &req, httplib::Response &res) {
        CallGate::Slot slot;
        if (gate)
            slot = gate->enter();
        send(res, api.call(true, authorizationOf(req), bodyOf(req), peerOf(req)), std::move(slot));
    });
    s.Post(protocol::kExecutePath, [&api, gate](const httplib::Request &req, httplib::Response &res) {
        CallGate::Slot slot;
        if (gate)
            slot = gate->enter();
        send(res, api.call(false, authorizationOf(req), bodyOf(req), peerOf(req)));
    });

    ServerLog &log = d->log;
    s.set_exception_handler([&log](const httplib::Request &req, httplib::Response &res, std::exception_ptr ep) {
        QString what = QStringLiteral("unexpected failure");
        try {
            if (ep)
                std::rethrow_exception(ep);
        } catch (const std::exception &e) {
            what = QString::fromUtf8(e.what());
        } catch (...) {
        }
        log.error(QStringLiteral("%1 %2 from %3: %4")
                      .arg(QString::fromStdString(req.method), QString::fromStdString(req.path), peerOf(req), what));
        send(res, ApiService::errorReply(500, protocol::kBadRequest, QStringLiteral("Internal server error")));
    });
    // Answers httplib makes itself (unknown path, body too large, ...) get a protocol body too.
    s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &req, httplib::Response &res) {
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        QString message;
        switch (res.status) {
        case 404: message = QStringLiteral("No such endpoint: %1").arg(QString::fromStdString(req.path)); break;
        case 413: message = QStringLiteral("Request body too large"); break;
        default: message = QStringLiteral("HTTP error %1").arg(res.status); break;
        }
        send(res, ApiService::errorReply(res.status, protocol::kBadRequest, message));
        return httplib::Server::HandlerResponse::Handled;
    }));
}

HttpServer::~HttpServer() = default;

bool HttpServer::isTls() const
{
    return !d->settings.tlsCert.isEmpty();
}

bool HttpServer::bind(QString *error)
{
    if (!d->server->is_valid()) {
        if (error)
            *error = QStringLiteral("cannot load the TLS certificate %1 or key %2")
                         .arg(d->settings.tlsCert, d->settings.tlsKey);
        return false;
    }
    const std::string host = d->settings.host.toStdString();
    if (d->settings.port == 0) {
        m_port = d->server->bind_to_any_port(host);
        if (m_port <= 0) {
            if (error)
                *error = QStringLiteral("cannot listen on %1").arg(d->settings.host);
            return false;
        }
        d->widenListenQueue();
        return true;
    }
    if (!d->server->bind_to_port(host, d->settings.port)) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2").arg(d->settings.host).arg(d->settings.port);
        return false;
    }
    d->widenListenQueue();
    m_port = d->settings.port;
    return true;
}

bool HttpServer::run()
{
    return d->server->listen_after_bind();
}

void HttpServer::stop()
{
    d->server->stop();
}

} // namespace zvk::server
