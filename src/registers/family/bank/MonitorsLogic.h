#pragma once
// Monitor generations: statements of the generation window, the results register and the
// control FID list, the results editor's checks, the list's date rule, the register report.
// Widget-free.

#include "ReportDefinition.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QVariant>

namespace zvk::bank {

extern const QString kMonitorGroupsSql;        ///< groups ready for a generation
extern const QString kMonitorPrintedGroupsSql; ///< printed groups
extern const QString kMonitorFamiliesSql;      ///< :GEN_DATE, :DISTRICT_ID, :ZIP_CODE
extern const QString kMonitorRowSql;           ///< :FID (the row a save updates)
extern const QString kMonitorByRecIdSql;       ///< :REC_ID
extern const QString kActiveMonitorSql;        ///< :SACODE
extern const QString kMonitorUpdateSql;        ///< see the save
/// The results register; the FID or area condition follows the list window's convention.
extern const QString kMonitorListSelect;
/// The control FID list, all families or one (:FID).
QString controlFidsSql(bool byFid);

/// Results editor: what a save attempt must refuse first (checked in this order).
enum class MonitorSaveCheck { Ok, NoMonitor, BadResult, NoFid };
MonitorSaveCheck checkMonitorSave(bool activeMonitorFound, const QString &resultText, const QString &fid);
/// The result as a whole number (truncated); 0 when it is not a number.
int monitorResultValue(const QString &resultText);

namespace monitor_msg {
inline const QString NoMonitor = QStringLiteral("ÛÄÉÚÅÀÍÄÈ ÌÏÍÉÔÏÒÉÓ ÊÏÃÉ!");
inline const QString BadResult = QStringLiteral("ÛÄÉÔÀÍÄÈ ÓßÏÒÉ ÛÄÃÄÂÉ!");
inline const QString NoFid = QStringLiteral("ÛÄÉÚÅÀÍÄÈ ÏãÀáÉÓ ÓÀÉÃÄÍÔÉ×ÉÊÀÝÉÏ ÍÏÌÄÒÉ!");
} // namespace monitor_msg

/// Control FID list colours: grey for a non-zero visit status (wins), green for STATE 10.
QColor controlFidColor(const QVariant &state, const QVariant &status);

/// The monitors' register of a printed group, over the data set "frxNewGens" (its
/// FULL_ADDRESS column is legacy-encoded).
report::ReportDefinition monitorsReport();
inline const QString kMonitorsReportSet = QStringLiteral("frxNewGens");

} // namespace zvk::bank
