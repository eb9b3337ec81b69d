// fake-services: answers the civil registry's person information service and the family
// extract service from a JSON data file, for the demo and the tests.
//
//   fake-services --listen 127.0.0.1:PORT --data FILE
//                 [--fault | --http500 | --slow MS | --malformed | --no-extract]
//                 [--namespace URI] [--account-user NAME] [--account-password TEXT]
//
// PORT 0 picks a free port.  Once listening it prints
// "fake-services: listening on http://127.0.0.1:PORT" on standard output.

#include "FakeServices.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QHostAddress>

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <thread>

// Parses the command line into Options, builds the FakeServices that load the data file, and
// serves every GET and POST path through one handler on a cpp-httplib server. The handler turns
// each request into the arguments of FakeServices::handle and writes the HttpAnswer back, first
// sleeping when the answer asks for a delay. The listening line is printed and flushed only after
// binding succeeds, so a reader of standard output sees the real port, even when port 0 let the
// system choose it. Bad arguments end with exit code 2; a data file that fails to load, a failed
// bind or a failed listen end with 1.
int main(int argc, char *argv[])
{
    // Only for drawing the extract documents; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fake-services"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fake person information and family extract services"));
    parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Loopback address and port."),
                                    QStringLiteral("host:port"), QStringLiteral("127.0.0.1:8212"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("JSON data file."), QStringLiteral("file"));
    const QCommandLineOption fault(QStringLiteral("fault"), QStringLiteral("Answer every call with a SOAP fault."));
    const QCommandLineOption http500(QStringLiteral("http500"), QStringLiteral("Answer every call with HTTP 500."));
    const QCommandLineOption slow(QStringLiteral("slow"), QStringLiteral("Delay every answer."), QStringLiteral("ms"));
    const QCommandLineOption malformed(QStringLiteral("malformed"), QStringLiteral("Answer broken XML."));
    const QCommandLineOption noExtract(QStringLiteral("no-extract"), QStringLiteral("Answer GetExtract without Extract."));
    const QCommandLineOption ns(QStringLiteral("namespace"), QStringLiteral("Service namespace."), QStringLiteral("uri"));
    const QCommandLineOption user(QStringLiteral("account-user"), QStringLiteral("Extract service account name."),
                                  QStringLiteral("name"));
    const QCommandLineOption password(QStringLiteral("account-password"),
                                      QStringLiteral("Extract service account password."), QStringLiteral("text"));
    parser.addOptions({listen, data, fault, http500, slow, malformed, noExtract, ns, user, password});
    // process() prints help or the option error and ends the program itself, so the code below
    // runs only with accepted options.
    parser.process(app);

    zvk::fake::Options opt;
    opt.dataFile = parser.value(data);
    if (opt.dataFile.isEmpty()) {
        std::fprintf(stderr, "fake-services: --data FILE is required\n");
        return 2;
    }
    opt.fault = parser.isSet(fault);
    opt.http500 = parser.isSet(http500);
    // When --slow is absent or not a number, toInt gives 0, which means no delay.
    opt.slowMs = parser.value(slow).toInt();
    opt.malformed = parser.isSet(malformed);
    opt.noExtract = parser.isSet(noExtract);
    opt.ns = parser.value(ns);
    opt.accountUser = parser.value(user);
    opt.accountPassword = parser.value(password);

    const QString listenText = parser.value(listen);
    const qsizetype colon = listenText.lastIndexOf(u':');
    const QString host = listenText.left(colon);
    bool portOk = false;
    const int port = listenText.mid(colon + 1).toInt(&portOk);
    // A QHostAddress built from a host name instead of an IP literal is null, so only numeric
    // addresses pass.
    const QHostAddress address(host);
    if (colon < 0 || !portOk || port < 0 || port > 65535 || address.isNull()) {
        std::fprintf(stderr, "fake-services: --listen wants IP:PORT, got %s\n", qPrintable(listenText));
        return 2;
    }
    if (!address.isLoopback())
        std::fprintf(stderr, "fake-services: warning: %s is not a loopback address\n", qPrintable(host));

    std::unique_ptr<zvk::fake::FakeServices> services;
    try {
        // The constructor throws when the data file cannot be loaded; the message is reported and
        // the program exits with 1 before any socket is opened.
        services = std::make_unique<zvk::fake::FakeServices>(opt);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fake-services: %s\n", e.what());
        return 1;
    }

    httplib::Server server;
    // httplib rejects bodies over 1 MiB before the handler runs.
    server.set_payload_max_length(1024 * 1024);
    // httplib worker threads can call this handler at the same time; they share the one services
    // object, and handle is const.
    const auto handler = [&services](const httplib::Request &req, httplib::Response &res) {
        QString query;
        // A query such as "?wsdl" arrives as the key "wsdl" with an empty value, and this loop
        // passes it on as "wsdl".
        for (const auto &[key, value] : req.params)
            query += QString::fromStdString(key) + (value.empty() ? QString() : u'=' + QString::fromStdString(value));
        const zvk::fake::HttpAnswer a = services->handle(
            QByteArray::fromStdString(req.method), QString::fromStdString(req.path), query,
            QString::fromStdString(req.get_header_value("Host")),
            QByteArray::fromStdString(req.get_header_value("Content-Type")), QByteArray::fromStdString(req.body));
        // The sleep happens after handle returns and before the response is filled, so it delays
        // only this request's answer.
        if (a.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(a.delayMs));
        res.status = a.status;
        res.set_content(a.body.toStdString(), a.contentType.toStdString());
        // Each request is logged on standard error, which leaves standard output for the listening
        // line alone.
        std::fprintf(stderr, "%s %s -> %d\n", req.method.c_str(), req.path.c_str(), a.status);
    };
    // The ".*" patterns send every path to the one handler; handle decides by path what to answer.
    server.Get(".*", handler);
    server.Post(".*", handler);

    // bind_to_any_port returns the chosen port or a negative value, and a failed bind_to_port is
    // mapped to -1, so the check below covers both cases.
    int bound = port;
    if (port == 0)
        bound = server.bind_to_any_port(host.toStdString());
    else if (!server.bind_to_port(host.toStdString(), port))
        bound = -1;
    if (bound <= 0) {
        std::fprintf(stderr, "fake-services: cannot listen on %s\n", qPrintable(listenText));
        return 1;
    }
    std::printf("fake-services: listening on http://%s:%d (%d persons, %d extracts)\n", qPrintable(host), bound,
                services->personCount(), int(services->extractFids().size()));
    std::fflush(stdout);
    // listen_after_bind blocks while serving; its result becomes the exit code.
    return server.listen_after_bind() ? 0 : 1;
}
