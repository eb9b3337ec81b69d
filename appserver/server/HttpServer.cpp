#include "HttpServer.h"

#include "ApiService.h"
#include "CallGate.h"
#include "Protocol.h"

#include <httplib.h>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace zvk::server {

namespace {

// One connection's socket as the library reads and writes it.  Reads go through a buffer
// (the library reads request lines a byte at a time); the read and write time-outs are the
// socket's own (SO_RCVTIMEO, SO_SNDTIMEO), so a read or write costs one system call.
class SocketStream final : public httplib::Stream {
public:
    SocketStream(int fd, int readTimeoutMs) : m_fd(fd), m_readTimeoutMs(readTimeoutMs) {}

    bool hasBuffered() const { return m_off < m_len; }
    bool is_readable() const override { return hasBuffered() || waitFor(POLLIN, m_readTimeoutMs); }
    // A write waits for room itself, up to the socket's write time-out, and fails when the
    // peer has gone.
    bool is_writable() const override { return true; }
    ssize_t read(char *ptr, size_t size) override
    {
        if (!m_held.empty() && !flush()) // an interim answer ("100 Continue") before the body is read
            return -1;
        if (!hasBuffered()) {
            if (size >= sizeof m_buf)
                return receive(ptr, size);
            const ssize_t n = receive(m_buf, sizeof m_buf);
            if (n <= 0)
                return n;
            m_off = 0;
            m_len = size_t(n);
        }
        const size_t n = std::min(size, m_len - m_off);
        std::memcpy(ptr, m_buf + m_off, n);
        m_off += n;
        return ssize_t(n);
    }
    // The head of the next answer is held back and goes out with the first bytes of its body
    // in one packet (one write, one wake-up of the client instead of two).
    void holdNextHead() { m_holdNext = true; }
    // Sends what is held back; false when the peer is gone.
    bool flush()
    {
        while (!m_held.empty()) {
            const ssize_t n = sendSome(m_held.data(), m_held.size());
            if (n <= 0) {
                m_held.clear();
                return false;
            }
            m_held.erase(0, size_t(n));
        }
        return true;
    }
    ssize_t write(const char *ptr, size_t size) override
    {
        if (m_holdNext) {
            m_holdNext = false;
            if (size <= kHeadMax) {
                m_held.assign(ptr, size);
                return ssize_t(size);
            }
        }
        if (m_held.empty())
            return sendSome(ptr, size);
        size_t heldSent = 0;
        for (;;) {
            iovec parts[2] = {{m_held.data() + heldSent, m_held.size() - heldSent}, {const_cast<char *>(ptr), size}};
            msghdr msg{};
            msg.msg_iov = parts;
            msg.msg_iovlen = 2;
            const ssize_t n = ::sendmsg(m_fd, &msg, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                m_held.clear();
                return n;
            }
            if (size_t(n) < m_held.size() - heldSent) {
                heldSent += size_t(n);
                continue;
            }
            const size_t ofThese = size_t(n) - (m_held.size() - heldSent);
            m_held.clear();
            return ssize_t(ofThese);
        }
    }
    void get_remote_ip_and_port(std::string &ip, int &port) const override { address(true, ip, port); }
    void get_local_ip_and_port(std::string &ip, int &port) const override { address(false, ip, port); }
    socket_t socket() const override { return m_fd; }

private:
    static constexpr size_t kHeadMax = 4096;
    ssize_t sendSome(const char *ptr, size_t size)
    {
        for (;;) {
            const ssize_t n = ::send(m_fd, ptr, size, MSG_NOSIGNAL);
            if (n >= 0 || errno != EINTR)
                return n;
        }
    }
    ssize_t receive(char *ptr, size_t size)
    {
        for (;;) {
            const ssize_t n = ::recv(m_fd, ptr, size, 0);
            if (n >= 0 || errno != EINTR)
                return n;
        }
    }
    bool waitFor(short events, int timeoutMs) const
    {
        pollfd p{m_fd, events, 0};
        for (;;) {
            const int r = ::poll(&p, 1, timeoutMs);
            if (r >= 0 || errno != EINTR)
                return r > 0;
        }
    }
    void address(bool peer, std::string &ip, int &port) const
    {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        const int r = peer ? ::getpeername(m_fd, reinterpret_cast<sockaddr *>(&a), &len)
                           : ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        if (r != 0)
            return;
        char text[INET6_ADDRSTRLEN] = {};
        if (a.ss_family == AF_INET) {
            const auto *v4 = reinterpret_cast<const sockaddr_in *>(&a);
            ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            port = ntohs(v4->sin_port);
        } else if (a.ss_family == AF_INET6) {
            const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&a);
            ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            port = ntohs(v6->sin6_port);
        }
        ip = text;
    }

    int m_fd;
    int m_readTimeoutMs;
    char m_buf[16 * 1024];
    size_t m_off = 0, m_len = 0;
    bool m_holdNext = false;
    std::string m_held;
};

// The plain-HTTP server.  A kept-alive connection waits for its next request in one blocking
// poll, woken by the request itself or by stop().  (The library's own wait wakes every 10 ms
// and then sleeps 1 ms: a request arriving on an idle connection could lie a millisecond
// unread, and twenty idle workstations cost two thousand wake-ups a second.)
class PlainServer final : public httplib::Server {
public:
    PlainServer() : m_stopFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~PlainServer() override
    {
        if (m_stopFd >= 0)
            ::close(m_stopFd);
    }
    // Wakes every connection waiting for a request so that it closes; called on stop.
    void wakeIdle()
    {
        const uint64_t one = 1;
        if (m_stopFd >= 0)
            (void)!::write(m_stopFd, &one, sizeof one);
    }

private:
    bool process_and_close_socket(socket_t sock) override
    {
        timeval rt{long(read_timeout_sec_), long(read_timeout_usec_)};
        timeval wt{long(write_timeout_sec_), long(write_timeout_usec_)};
        ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &rt, sizeof rt);
        ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &wt, sizeof wt);
        SocketStream strm(int(sock), int(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000));
        bool ret = false;
        for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
            if (!strm.hasBuffered() && !waitForRequest(int(sock)))
                break;
            bool closed = false;
            strm.holdNextHead();
            ret = process_request(strm, left == 1, closed, nullptr);
            if (!strm.flush())
                ret = false;
            if (!ret || closed)
                break;
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ret;
    }
    // True when the next request (or the peer's close) has arrived within the keep-alive time.
    bool waitForRequest(int fd) const
    {
        pollfd p[2] = {{fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        const int timeoutMs = int(keep_alive_timeout_sec_ * 1000);
        for (;;) {
            const int r = ::poll(p, m_stopFd >= 0 ? 2 : 1, timeoutMs);
            if (r < 0 && errno == EINTR)
                continue;
            return r > 0 && p[0].revents != 0 && p[1].revents == 0;
        }
    }

    int m_stopFd;
};

} // namespace

struct HttpServer::Impl {
    Settings settings;
    ApiService &api;
    ServerLog &log;
    std::unique_ptr<httplib::Server> server;
    std::unique_ptr<CallGate> gate;
    PlainServer *plain = nullptr; // the server when without TLS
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
        auto plain = std::make_unique<PlainServer>();
        d->plain = plain.get();
        d->server = std::move(plain);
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
    // Calls of a session take turns at the gate; the answer's bytes go out after the slot is
    // given back (an open keeps it while its rows are stepped and streamed).  A call without a
    // valid session is answered at once, without waiting for or taking a slot, so a flood of
    // such calls cannot hold up the users' work.
    s.Post(protocol::kOpenPath, [&api, gate](const httplib::Request &req, httplib::Response &res) {
        const auto user = api.session(authorizationOf(req));
        CallGate::Slot slot;
        if (gate && user)
            slot = gate->enter();
        send(res, api.call(true, user, bodyOf(req), peerOf(req)), std::move(slot));
    });
    s.Post(protocol::kExecutePath, [&api, gate](const httplib::Request &req, httplib::Response &res) {
        const auto user = api.session(authorizationOf(req));
        CallGate::Slot slot;
        if (gate && user)
            slot = gate->enter();
        send(res, api.call(false, user, bodyOf(req), peerOf(req)));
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
    if (d->plain)
        d->plain->wakeIdle();
}

} // namespace zvk::server
