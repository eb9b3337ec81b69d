#pragma once
// The benefit-level bank information (bank database ORVEK2005_BANK): statements, the month
// sum and withholding, row colours, the correction and automatic-withholding rules.
// Widget-free.

#include "Money.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace zvk::bank {

/// User ID of the rows the system writes itself (automatic benefit rows).
constexpr int kSystemUserId = 268;

extern const QString kTransferedMonthsSql;   ///< :FID
extern const QString kBenefitRowsSql;        ///< :FID
extern const QString kAutoDakavebaSql;       ///< :FID
extern const QString kBenefitDeleteSql;      ///< :ID
extern const QString kAutoDakavebaSaveSql;   ///< :USER_ID, :FID, :SUL_DASAKAVEBELI, :DAKAVEBA_PROC, :COMMENT
extern const QString kBenefitTypesSql;
extern const QString kFamilyPersonsSql;      ///< :FID
extern const QString kCorrectionSumsSql;     ///< :FID
extern const QString kCorrectionRowsSql;     ///< :FID
extern const QString kCorrectionInsertSql;

/// One transfer month as the month sum reads it.
struct TransferMonth {
    QDateTime transferedDate;   ///< invalid: not yet transferred
    Money familyMoney, childMoney, childCard;
};

/// The current month's amount: from the first month on, FAMILY_MONEY + CHILD_MONEY +
/// CHILD_CARD of each row, stopping at the first row transferred before the first day of
/// today's month (rows not yet transferred and rows of this month count).
Money monthSum(const QList<TransferMonth> &months, const QDate &today);

struct Withholding {
    Money amount;   ///< withheld this month
    Money out;      ///< month sum less the withholding
};
/// sum x percentage / 100, lowered to the remaining total; 0 without a withholding row.
Withholding withholding(const Money &sum, bool hasRow, const Money &proc, const Money &remaining);

/// "0.##%" of a percentage (20 -> "20%").
QString formatPercent(const Money &pct);

/// Background of a benefit row: grey (B0B0B0) when transferred more than 25 days before
/// today, otherwise light green (A0FFA0) when written by a user (not the system), else none.
QColor benefitRowColor(const QVariant &transferedDate, const QVariant &userId, const QDate &today);
/// Whether a benefit row may be deleted from the window: written by a user, not the system
/// (the delete statement removes nothing else).
bool benefitRowDeletable(const QVariant &userId);

/// The correction editor's operation-date range: from 1 January of the year of the day 300
/// days before today to the first day of today's month.
QDate opDateMinimum(const QDate &today);
QDate opDateMaximum(const QDate &today);
/// The stored operation date: the first day of the chosen day's month.
QDate opDateStored(const QDate &chosen);
/// The personal number of a person combo item ("PID  first last yyyy/mm/dd"); empty for
/// the " *** " item.
QString pidOfPersonItem(const QString &itemText);

/// Checks of the automatic-withholding editor; empty when the values may be saved.
QString autoDakavebaError(const Money &total, const Money &percent);
extern const QString kNegativeTotalMessage;

} // namespace zvk::bank
