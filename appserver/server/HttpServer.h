#pragma once
// The HTTP side of the application server: cpp-httplib with a pool of request threads
// (HTTPS when a certificate is given), routing the protocol's paths to ApiService.

#include <QString>
#include <memory>

namespace zvk::server {

class ApiService;
class ServerLog;

class HttpServer {
public:
    struct Settings {
        QString host = QStringLiteral("127.0.0.1");
        int port = 211; ///< 0: any free port
        int threads = 32;
        qint64 maxBodyBytes = 32LL * 1024 * 1024;
        QString tlsCert;
        QString tlsKey;
        /// Calls (open, execute) worked on at once; the others wait their turn (CallGate).
        /// 0: no limit here.
        int callSlots = 0;
        /// A call running longer than this stops counting against callSlots.
        qint64 longCallMs = 1000;
    };
    HttpServer(Settings settings, ApiService &api, ServerLog &log);
    ~HttpServer();

    /// Binds the address; false with `error` set when it cannot.
    bool bind(QString *error);
    int port() const { return m_port; }
    bool isTls() const;
    /// Serves until stop() is called (from any thread); requests in progress are finished.
    bool run();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    int m_port = 0;
};

} // namespace zvk::server
