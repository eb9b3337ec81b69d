// Prints a 10 000-family V3 generation with its members to PDF through the real application
// server, and compares the time with fetching the same rows alone (goal: at most 3x).  Also
// reports the peak memory the print adds (goal: at most 30 MB), and the same print through
// Qt's PDF writer for comparison.  Time figures are ratios to a baseline of this run; the
// fetch and the print take turns and each counts its best of seven runs.
//
//   bench_generation_print [families] [--no-qt]   (default 10000; --no-qt: skip Qt's writer)

#include "ClientDataSet.h"
#include "DataSetRowSource.h"
#include "GenerationKinds.h"
#include "GenerationReports.h"
#include "ReportEngine.h"
#include "ServerConnection.h"
#include "Session.h"
#include "TestServer.h"

#include <limits>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <cstdio>

using namespace zvk;

namespace {

qint64 statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray k(key);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(k))
            return line.mid(k.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}
qint64 peakRssKb() { return statusKb("VmHWM:"); }
qint64 rssKb() { return statusKb("VmRSS:"); }
// Starts the peak-memory count afresh (so that setting up the data does not count).
void resetPeakRss()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}


} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool withQt = !args.contains(QStringLiteral("--no-qt"));
    const int families = !args.isEmpty() && args.first().toInt() > 0 ? args.first().toInt() : 10000;

    test::TestServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "server: %s\n", qPrintable(server.errorText()));
        return 1;
    }
    ServerConnection::instance().setBaseUrl(server.url());
    const test::DemoUserInfo user = server.demoUser([](const test::DemoUserInfo &u) { return u.group == 1; });
    const LoginResult login = ServerConnection::instance().client().login(user.name, user.password);
    if (login.status != LoginResult::Ok)
        return 1;

    // The generation is arranged straight in the databases (no window writes generations),
    // then fetched and printed through the server as the window does.
    const auto admin = server.adminDatabase();
    auto exec = [&admin](const QString &sql) { admin->execute(QStringLiteral("dspExec"), sql); };

    // The generation: families over 40 postal codes of 4 districts, 1 to 5 members each.
    const int dist = 101, region = 1;
    QStringList values;
    auto flushFamilies = [&] {
        if (values.isEmpty())
            return;
        exec(QStringLiteral("insert into PRINTEDAPPLICATIONS_V3 ([DATE], FID, DIST, REGION_ID, ZIP_CODE, ADDR, "
                            "CONTAQT_PERSON, GEN_TYPE, PHONES, VHL_COMMENT, COMMYNICATION_TYPE, REGION, DISTRICT) values ")
             + values.join(QLatin1Char(',')));
        values.clear();
    };
    for (int i = 0; i < families; ++i) {
        values.append(QStringLiteral("('2016-02-01', '%1', %2, %3, '%4', N'ქ. თბილისი, რუსთაველის გამზ. %5, ბინა %6', "
                                     "N'გიორგი ბერიძე %5', %7, N'599 12 34 56', NULL, N'ტელეფონი', N'თბილისი', N'რაიონი %8')")
                          .arg(300000000000LL + i).arg(dist).arg(region).arg(100 + (i % 40), 4, 10, QLatin1Char('0'))
                          .arg(i).arg(i % 97).arg(i % 3).arg(i % 40 / 10));
        if (values.size() == 500)
            flushFamilies();
    }
    flushFamilies();
    const ResultSet ids = admin->open(
        QStringLiteral("dspExec"), QStringLiteral("select REC_ID from PRINTEDAPPLICATIONS_V3 where [DATE] = '2016-02-01'"));
    int memberCount = 0;
    for (const auto &row : ids.rows) {
        const qint64 id = row.at(0).toLongLong();
        for (int m = 1; m <= 1 + id % 5; ++m, ++memberCount)
            values.append(QStringLiteral("(%1, %2, '%3', N'ნინო', N'ბერიძე', '1980-01-02', N'45.5', N'', N'', N'', N'', N'')")
                              .arg(id).arg(m).arg(10000000000LL + id * 10 + m));
        if (values.size() >= 500) {
            exec(QStringLiteral("insert into PRINTEDAPPLICATIONS_V3_FAMILY_MEMBERS (REC_ID, ITEM_NO, PID, FIRST_NAME, LAST_NAME, "
                                "BIRTH_DATE, SOC_GADARICXVA, DEVN_GADARICXVA, PENS_GADARICXVA, SHEM_CHARICXVA, "
                                "PENS_SOC_PAKETI, PENS_SAX_KOMP) values ") + values.join(QLatin1Char(',')));
            values.clear();
        }
    }
    if (!values.isEmpty())
        exec(QStringLiteral("insert into PRINTEDAPPLICATIONS_V3_FAMILY_MEMBERS (REC_ID, ITEM_NO, PID, FIRST_NAME, LAST_NAME, "
                            "BIRTH_DATE, SOC_GADARICXVA, DEVN_GADARICXVA, PENS_GADARICXVA, SHEM_CHARICXVA, "
                            "PENS_SOC_PAKETI, PENS_SAX_KOMP) values ") + values.join(QLatin1Char(',')));

    auto openBoth = [&](ClientDataSet &fam, ClientDataSet &mem) {
        fam.setCommandText(family::familiesStatement(6));
        fam.ParamByName(QStringLiteral("REGION_ID")).setAsInteger(region);
        fam.ParamByName(QStringLiteral("GEN_DATE")).setAsDateTime(QDateTime(QDate(2016, 2, 1), QTime(0, 0)));
        fam.Open();
        mem.setCommandText(family::membersStatement(6));
        mem.ParamByName(QStringLiteral("REGION_ID")).setAsInteger(region);
        mem.ParamByName(QStringLiteral("GEN_DATE")).setAsDateTime(QDateTime(QDate(2016, 2, 1), QTime(0, 0)));
        mem.Open();
    };

    // Baseline: fetching the rows alone (second run, so both runs meet a warm database).
    {
        ClientDataSet f(QStringLiteral("dspExec")), m(QStringLiteral("dspCheckFid"));
        openBoth(f, m);
    }
    // A time of a quarter of a second on a shared machine varies by a fifth from run to run,
    // and the machine's speed drifts over seconds: the fetch and the print take turns, kRuns
    // times each, so that both meet the same moments, and each counts its best run (as the
    // lists of the server benchmark do).
    constexpr int kRuns = 7;
    const family::GenerationReport rep = family::generationReport(family::reportNameFor(6, QDateTime(QDate(2016, 2, 1), QTime(0, 0))));
    const report::PdfSettings info{QStringLiteral("bench"), QString(), QStringLiteral("ZVK Generation"), QStringLiteral("ZVK")};
    const qint64 rssBefore = rssKb();
    qint64 rowsKb = 0, peakKb = 0;
    int pages = 0;
    QElapsedTimer t;
    qint64 fetchMs = std::numeric_limits<qint64>::max(), printMs = std::numeric_limits<qint64>::max();
    for (int run = 0; run < kRuns; ++run) {
        {
            t.restart();
            ClientDataSet f(QStringLiteral("dspExec")), m(QStringLiteral("dspCheckFid"));
            openBoth(f, m);
            fetchMs = std::min(fetchMs, t.elapsed());
            if (run == 0)
                rowsKb = rssKb() - rssBefore;   // the fetched rows, held
            if (f.RecordCount() != families || m.RecordCount() != memberCount) {
                std::fprintf(stderr, "fetched %d families, %d members\n", f.RecordCount(), m.RecordCount());
                return 1;
            }
        }
        // The print as the product does it: fetch, then lay out the pages and write each one
        // to the PDF file as it is finished.  The peak memory is counted over the first print,
        // from its start.
        qint64 rssStart = 0;
        if (run == 0) {
            resetPeakRss();
            rssStart = rssKb();
        }
        t.restart();
        ClientDataSet f(QStringLiteral("dspExec")), m(QStringLiteral("dspCheckFid"));
        openBoth(f, m);
        family::DataSetRowSource famRows(&f), memRows(&m);
        report::ReportEngine engine;
        engine.addDataSet({rep.masterSet, &famRows, {}});
        engine.addDataSet({rep.detailSet, &memRows, {}});
        QString error;
        if (!engine.exportPdf(rep.definition, QStringLiteral("generation.pdf"), info, &error)) {
            std::fprintf(stderr, "pdf: %s\n", qPrintable(error));
            return 1;
        }
        // Timed, like the fetch alone, while the rows are still held (the window keeps them).
        printMs = std::min(printMs, t.elapsed());
        if (run == 0)
            peakKb = peakRssKb() - rssStart;
    }
    const double base = qMax<qint64>(1, fetchMs);
    const double pdfMb = QFileInfo(QStringLiteral("generation.pdf")).size() / 1048576.0;

    // Its phases: fetch, and laying out the pages without writing them.
    ClientDataSet f(QStringLiteral("dspExec")), m(QStringLiteral("dspCheckFid"));
    t.restart();
    openBoth(f, m);
    const qint64 fetch2Ms = t.elapsed();
    family::DataSetRowSource famRows(&f), memRows(&m);
    report::ReportEngine engine;
    engine.addDataSet({rep.masterSet, &famRows, {}});
    engine.addDataSet({rep.detailSet, &memRows, {}});
    t.restart();
    engine.preparePages(rep.definition, [&pages](const report::PreparedPage &, const report::FontTable &) {
        ++pages;
        return true;
    });
    const qint64 layoutMs = t.elapsed();

    // The same report through Qt's PDF writer, as printing did before: all pages prepared and
    // held, then painted page by page.
    t.restart();
    auto prepared = engine.prepare(rep.definition);
    const qint64 prepareMs = t.elapsed();
    QFile qtFile(QStringLiteral("generation-qt.pdf"));
    if (withQt) {
        if (!qtFile.open(QIODevice::WriteOnly))
            return 1;
        QPdfWriter writer(&qtFile);
        writer.setResolution(1200);
        writer.setTitle(info.title);
        writer.setCreator(info.creator);
        prepared->render(writer);
    }
    qtFile.close();
    const qint64 qtMs = fetch2Ms + t.elapsed();

    std::printf("families %d, members %d, pages %d, pdf %.1f MB (Qt's writer: %d pages, %.1f MB)\n", families, memberCount,
                pages, pdfMb, prepared->pageCount(), QFileInfo(qtFile).size() / 1048576.0);
    std::printf("fetch alone            : 1.00 (baseline, %lld ms)\n", static_cast<long long>(fetchMs));
    std::printf("print (fetch, pages written to the PDF as laid out): %.2f x fetch  (goal <= 3.00)\n", printMs / base);
    std::printf("  laying out the pages alone : %.2f x fetch\n", layoutMs / base);
    std::printf("  so writing the PDF         : %.2f x fetch\n", (printMs - fetch2Ms - layoutMs) / base);
    if (withQt) {
        std::printf("print through Qt's PDF writer (pages held): %.2f x fetch\n", qtMs / base);
        std::printf("  prepare (pages held)  : %.2f x fetch\n", prepareMs / base);
        std::printf("  Qt's PDF writer       : %.2f x fetch\n", (qtMs - fetch2Ms - prepareMs) / base);
    }
    std::printf("memory of the fetched rows: 1.00 (baseline, %.1f MB)\n", rowsKb / 1024.0);
    std::printf("peak memory of the print  : %.1f MB above its start (goal <= 30)\n", peakKb / 1024.0);
    if (withQt)
        std::printf("print_ratio_qt %.2f\n", qtMs / base);
    std::printf("print_ratio %.2f\n", printMs / base);
    std::printf("print_peak_mb %.1f\n", peakKb / 1024.0);
    return 0;
}
