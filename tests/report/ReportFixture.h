#pragma once
// A small generation-like fixture: families in two districts and three postal codes, with
// members in a separate set keyed by the family's REC_ID, and a report over them.

#include "ReportDefinition.h"
#include "ReportEngine.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace fixture {

using namespace zvk::report;

// Legacy-encoded texts: "ÈÁÉËÉÓÉ" = თბილისი, "ÂËÃÀÍÉ" = გლდანი, "ÅÀÊÄ" = ვაკე, "ØÖÜÀ" = ქუჩა.
inline const QString kRegion = QStringLiteral("ÈÁÉËÉÓÉ");
inline const QString kGldani = QStringLiteral("ÂËÃÀÍÉ");
inline const QString kVake = QStringLiteral("ÅÀÊÄ");

/// Families: REC_ID, FID, REGION, DISTRICT, ZIP_CODE, ADDR.  zip0101Rows families in 0101
/// (district Gldani), 2 in 0102 (Gldani) and 3 in 0179 (Vake).
inline TableRowSource families(int zip0101Rows = 3)
{
    TableRowSource t({"REC_ID", "FID", "REGION", "DISTRICT", "ZIP_CODE", "ADDR"});
    int id = 1;
    auto add = [&](const QString &district, const QString &zip) {
        t.addRow({qint64(id), QStringLiteral("%1").arg(100000000000LL + id), kRegion, district, zip,
                  QStringLiteral("ØÖÜÀ %1").arg(id)});
        ++id;
    };
    for (int i = 0; i < zip0101Rows; ++i)
        add(kGldani, "0101");
    add(kGldani, "0102");
    add(kGldani, "0102");
    for (int i = 0; i < 3; ++i)
        add(kVake, "0179");
    return t;
}

/// Members: two per family with an odd REC_ID, none for even ones; listed family-descending so
/// that the report has to find them by key rather than by position.
inline TableRowSource members(int familyCount)
{
    TableRowSource t({"REC_ID", "ITEM_NO", "PID", "FIRST_NAME"});
    for (int id = familyCount; id >= 1; --id) {
        if (id % 2 == 0)
            continue;
        t.addRow({qint64(id), qint64(1), QStringLiteral("0100%1").arg(id, 7, 10, QLatin1Char('0')), QStringLiteral("ნინო")});
        t.addRow({qint64(id), qint64(2), QStringLiteral("0200%1").arg(id, 7, 10, QLatin1Char('0')), QStringLiteral("გიორგი")});
    }
    return t;
}

inline ReportDefinition definition()
{
    ReportDefinition d;
    d.name = QStringLiteral("fixture");
    d.masterDataSet = QStringLiteral("frxGens");
    d.variables.insert(QStringLiteral("REP_TITLE"), QStringLiteral("template title"));
    ReportFont big;
    big.pointSize = 20;
    big.bold = true;
    d.title.height = 20;
    d.title.items.append({QRectF(0, 0, 250, 20), "[REGION]", TextEncoding::Unicode, big});
    d.pageHeader.height = 8;
    d.pageHeader.items.append({QRectF(0, 0, 120, 6), "ÓÀ×ÏÓÔÏ ÉÍÃÄØÓÉ: [ZIP_CODE]", TextEncoding::Legacy});
    d.pageHeader.items.append({QRectF(120, 0, 150, 6), "[DISTRICT] | [REP_TITLE]"});
    d.pageFooter.height = 6;
    d.pageFooter.items.append({QRectF(0, 0, 120, 6), "generaciis TariRi", TextEncoding::LatinKeyed});
    TextItem page{QRectF(200, 0, 70, 6), "[Page] gverdi ([Page]/[TotalPages], [Page#]/[TotalPages#])", TextEncoding::LatinKeyed};
    d.pageFooter.items.append(page);
    GroupLevel district;
    district.field = QStringLiteral("DISTRICT");
    district.outlineText = QStringLiteral("[DISTRICT]");
    district.footer.height = 6;
    district.footer.items.append({QRectF(0, 0, 200, 6), "ÓÖË [DISTRICT]: [COUNT]", TextEncoding::Legacy});
    GroupLevel zip;
    zip.field = QStringLiteral("ZIP_CODE");
    zip.outlineText = QStringLiteral("[ZIP_CODE]");
    zip.footer.height = 6;
    zip.footer.items.append({QRectF(0, 0, 200, 6), "ÓÖË [ZIP_CODE]: [COUNT]", TextEncoding::Legacy});
    d.groups = {district, zip};
    d.masterData.height = 7;
    d.masterData.stretch = true;
    TextItem fid{QRectF(0, 0, 60, 7), "[FID]"};
    fid.frame = FrameAll;
    fid.stretch = true;
    TextItem addr{QRectF(60, 0, 100, 7), "[LINE]) [ADDR]"};
    addr.frame = FrameAll;
    addr.stretch = true;
    d.masterData.items = {fid, addr};
    DetailReport det;
    det.dataSet = QStringLiteral("frxNewGensV3Details");
    det.masterField = QStringLiteral("REC_ID");
    det.detailField = QStringLiteral("REC_ID");
    det.header.height = 6;
    det.header.items.append({QRectF(10, 0, 100, 6), "# | პირადი #"});
    det.data.height = 6;
    det.data.items.append({QRectF(10, 0, 150, 6), "member [LINE]: [PID] [FIRST_NAME]"});
    d.detail = det;
    d.summary.height = 8;
    d.summary.items.append({QRectF(0, 0, 200, 8), "ÓÖË [REGION]: [COUNT]", TextEncoding::Legacy});
    return d;
}

inline ReportDataSet familySet(const RowSource *src)
{
    return {QStringLiteral("frxGens"), src, {"REGION", "DISTRICT", "ADDR"}};
}
inline ReportDataSet memberSet(const RowSource *src)
{
    return {QStringLiteral("frxNewGensV3Details"), src, {}};
}

/// pdftotext -layout of a PDF file, split into pages (form feeds).
inline QStringList pdfPages(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

inline QString pdfInfo(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace fixture
