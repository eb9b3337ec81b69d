/*
 * Holds the SQL of the monitor generation window, the monitor results register and the control FID
 * list, together with the results editor's save checks, the control list's row colour and the
 * layout of the printed register. The save check converts the typed result with monitorResultValue
 * and reports the first failing rule. The register layout is assembled from local helpers for
 * fonts, text items and table columns. Its master band reads the data set named by
 * kMonitorsReportSet.
 */
#include "MonitorsLogic.h"

#include <cmath>

namespace zvk::bank {

using namespace zvk::report;

const QString kMonitorGroupsSql = QStringLiteral("select * from vw_MONITORS_GEN order by ZIP_CODE");
const QString kMonitorPrintedGroupsSql = QStringLiteral("select *  from dbo.vw_MONITORS_GEN_FOR_PRINT_GR  order by ZIP_CODE");
// SOC_AGENT joins the agent's code and full name for the register's agent column.
const QString kMonitorFamiliesSql = QStringLiteral(
    "select P.*, SA.SACODE + ' ' + SA.FULL_NAME as SOC_AGENT from dbo.PRINTED_MONITORS P "
    "INNER JOIN SOCIAL_AGENTS SA on P.SACODE=SA.REC_ID where (GEN_DATE=:GEN_DATE) and (DISTRICT_ID=:DISTRICT_ID) "
    "and (ZIP_CODE=:ZIP_CODE) and (FAMILY_SCORE <70001) and OTHER_GEN is NULL ");
// The editor shows the row its save updates: the family's latest (highest REC_ID).
const QString kMonitorRowSql = QStringLiteral(
    "select * from PRINTED_MONITORS where REC_ID = (select MAX(REC_ID) from PRINTED_MONITORS where FID = :FID)");
const QString kMonitorByRecIdSql = QStringLiteral("select * from SOCIAL_AGENTS where REC_ID = :REC_ID");
// checkMonitorSave receives only whether this lookup, an agent without a contract end date, found
// a row.
const QString kActiveMonitorSql = QStringLiteral(
    "select * from SOCIAL_AGENTS where SACODE=:SACODE and CONTRACT_END_DATE is null");
// The save targets the same row that kMonitorRowSql loads (the highest REC_ID of the FID), so the
// editor always writes the row it showed.
const QString kMonitorUpdateSql = QStringLiteral(
    "UPDATE PRINTED_MONITORS SET COMMENT=:COMMENT, MONITOR_CODE=:MONITOR_CODE, MONITOR_RESULT=:MONITOR_RESULT, "
    "MONITOR_RESULT_DETAIL=:MONITOR_RESULT_DETAIL, MONITOR_VISIT_DATE=:MONITOR_VISIT_DATE, OWNER=:OWNER "
    "WHERE REC_ID = (select MAX(REC_ID) from PRINTED_MONITORS where FID = :FID)");
// BETWEEN includes both dates.
const QString kMonitorListSelect = QStringLiteral(
    "select P.*, S.SACODE as MONITOR_NUMBER, S.FULL_NAME as MONITOR_NAME from PRINTED_MONITORS P (NOLOCK) "
    "inner join SOCIAL_AGENTS S (NOLOCK) on S.REC_ID = P.MONITOR_CODE "
    "where P.MONITOR_VISIT_DATE between :DATE_FROM and :DATE_TO");

QString controlFidsSql(bool byFid)
{
    // The left join keeps families without a visit, with null VISIT_DATE and STATUS. Visits are
    // joined only for STATE 10 and only when the visit's record date plus one day is after
    // OP_DATE.
    QString sql = QStringLiteral(
        "select G.*, V.VISIT_DATE, V.STATUS from dbo.CONTROL_FIDS_VURT G (NOLOCK) "
        "left join dbo.VW_CONTROL_FIDS_VURT_VISIT_DATE V (NOLOCK) on V.FID = G.FID and G.STATE = 10 "
        "and DATEADD(day, 1, V.REC_DATE) > G.OP_DATE where G.SOURCE_TYPE = 0");
    if (byFid)
        sql += QStringLiteral(" and G.FID = :FID");
    return sql;
}

int monitorResultValue(const QString &resultText)
{
    bool ok = false;
    // A comma is read as a decimal point. The bound keeps the later int conversion in range.
    const double v = resultText.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 1e9)
        return 0;
    // The value is truncated toward zero: "2.9" gives 2 and "-0.5" gives 0.
    return int(std::trunc(v));
}

MonitorSaveCheck checkMonitorSave(bool activeMonitorFound, const QString &resultText, const QString &fid)
{
    // Rules are checked in order: monitor, result, FID. Only the first failure is reported.
    if (!activeMonitorFound)
        return MonitorSaveCheck::NoMonitor;
    const int r = monitorResultValue(resultText);
    // "3.7" truncates to 3 and is accepted. "0.9" becomes 0 and is refused, as is any text that is
    // not a number.
    if (r < 1 || r > 3)
        return MonitorSaveCheck::BadResult;
    const QString f = fid.trimmed();
    if (f.isEmpty() || f == QLatin1String("000000000000"))
        return MonitorSaveCheck::NoFid;
    return MonitorSaveCheck::Ok;
}

QColor controlFidColor(const QVariant &state, const QVariant &status)
{
    // STATUS is a text on some servers and a number on others: anything but empty or 0 counts.
    const QString st = status.isNull() ? QString() : status.toString().trimmed();
    // Grey is tested first, so a row with a status wins over STATE 10. A STATUS of "0" or blank is
    // not grey.
    if (!st.isEmpty() && st != QLatin1String("0"))
        return QColor(128, 128, 128);
    if (!state.isNull() && state.toInt() == 10)
        return QColor(0, 255, 0);
    // An invalid colour is returned when neither rule applies.
    return QColor();
}

namespace {

ReportFont font(double size, bool bold = false)
{
    ReportFont f;
    f.family = QStringLiteral("DejaVu Sans Condensed");
    f.pointSize = size;
    f.bold = bold;
    return f;
}

TextItem text(const QRectF &r, const QString &t, const ReportFont &f, Qt::Alignment align)
{
    TextItem i;
    i.rect = r;
    i.text = t;
    i.font = f;
    i.align = align;
    i.wordWrap = false;
    return i;
}

TableColumn col(const QString &heading, const QString &value, double weight)
{
    TableColumn c;
    c.heading = heading;
    c.value = value;
    c.weight = weight;
    return c;
}

} // namespace

ReportDefinition monitorsReport()
{
    ReportDefinition d;
    d.name = QStringLiteral("frxNewGen");
    d.orientation = QPageLayout::Landscape;
    d.margins = QMarginsF(10, 10, 10, 10);
    d.masterDataSet = kMonitorsReportSet;
    d.titleOnOwnPage = false;
    d.gatherGroups = false;
    const double w = d.contentWidth();

    d.title.height = 18;
    // Bracketed texts are data-set columns. The ZIP code and generation date share the top row,
    // and the heading is centred across the full width below them.
    d.title.items << text(QRectF(0, 0, 60, 6), QStringLiteral("[ZIP_CODE]"), font(10, true), Qt::AlignLeft | Qt::AlignVCenter)
                  << text(QRectF(60, 0, 80, 6), QStringLiteral("[GEN_DATE]"), font(10), Qt::AlignLeft | Qt::AlignVCenter)
                  << text(QRectF(0, 8, w, 9), QStringLiteral("შესასწავლი ოჯახების რეესტრი"), font(13, true),
                          Qt::AlignHCenter | Qt::AlignVCenter);

    // The last five columns have no value and print empty.
    const QList<TableColumn> columns = {
        col(QStringLiteral("ოჯახის საიდენტიფიკაციო კოდი"), QStringLiteral("[FID]"), 9),
        col(QStringLiteral("რაიონის კოდი"), QStringLiteral("[DISTRICT_ID]"), 5),
        col(QStringLiteral("დეკლარაციის შევსების თარიღი"), QStringLiteral("[VISIT_DATE]"), 8),
        col(QStringLiteral("სოც. აგენტი"), QStringLiteral("[SOC_AGENT]"), 11),
        col(QStringLiteral("მისამართი"), QStringLiteral("[FULL_ADDRESS]"), 16),
        col(QStringLiteral("ქულა"), QStringLiteral("[FAMILY_SCORE]"), 5),
        col(QStringLiteral("ოჯახის წევრები"), QStringLiteral("[FAMILY_MEMBERS]"), 5),
        col(QStringLiteral("B"), QStringLiteral("[FAMILY_B]"), 2),
        col(QStringLiteral("C"), QStringLiteral("[FAMILY_C]"), 2),
        col(QStringLiteral("D"), QStringLiteral("[FAMILY_D]"), 2),
        col(QStringLiteral("E"), QStringLiteral("[FAMILY_E]"), 2),
        col(QStringLiteral("F"), QStringLiteral("[FAMILY_F]"), 2),
        col(QStringLiteral("თანამაცხოვრებელი"), QStringLiteral("[OTHER_FAMILIES]"), 6),
        col(QStringLiteral("დაზღვევის პერიოდის დასაწყისი"), QStringLiteral("[START_INSURANCE_DATE]"), 8),
        col(QStringLiteral("მონიტორის ვიზიტის თარიღი"), QString(), 7),
        col(QStringLiteral("მონიტორის კოდი"), QString(), 6),
        col(QStringLiteral("მონიტორის შედეგი"), QString(), 6),
        col(QStringLiteral("მიღებული აქვს ოჯახს დაზღ.პოლისი"), QString(), 8),
        col(QStringLiteral("შენიშვნა/მიზეზი"), QString(), 10),
    };
    // The page number of the total on every page (the title band prints on the first only).
    d.pageFooter.height = 6;
    // The page number is right-aligned in the last 60 units of the width.
    d.pageFooter.items << text(QRectF(w - 60, 0, 60, 6), QStringLiteral("[Page]/[TotalPages]"), font(9),
                               Qt::AlignRight | Qt::AlignVCenter);
    d.pageHeader.height = 16;
    d.masterData.height = 7;
    d.masterData.stretch = true;
    // The last three arguments, 0, 16 and 7, repeat the band heights set just above: 16 for the
    // page header and 7 for the data row.
    addTableColumns(d.pageHeader, d.masterData, columns, 0, w, font(6.5, true), font(7), 0, 16, 7);
    return d;
}

} // namespace zvk::bank
