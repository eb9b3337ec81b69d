/*
 * Holds the SQL of the newer bank editor (benefit corrections, automatic withholding, benefit
 * types, family persons) and the rules the editor applies around it. monthSum totals the current
 * month's transfers. withholding applies a percentage capped by the remaining total. Further
 * helpers set the benefit rows' colours and whether a row may be deleted, bound the correction
 * date picker and snap the stored date, read a PID back from a person item, and check an automatic
 * withholding before its save.
 */
#include "NewBankInfoLogic.h"

#include "BankInfoLogic.h"

namespace zvk::bank {

const QString kTransferedMonthsSql = QStringLiteral("exec ORVEK2005_BANK.dbo.PR_ZVK_ADD_GET_FID_BANK_TRANSFERED :FID");

// A null date reads as the current time, so untransferred rows sort first and newest rows after
// them.
const QString kBenefitRowsSql = QStringLiteral(
    "select ID, FID, PID, OP_DATE, TRANSFERED_DATE, BENEFIT_TYPE, BEN_MONEY, COMMENT, TRANSFER_COMMENT, SOURCE, "
    "USER_ID, DEC_REC_ID from ORVEK2005_BANK.dbo.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS (NOLOCK) where FID = :FID "
    "order by ISNULL(TRANSFERED_DATE, GETDATE()) desc, ISNULL(OP_DATE, GETDATE()) desc, BENEFIT_TYPE");

const QString kAutoDakavebaSql = QStringLiteral(
    "select * from ORVEK2005_BANK.dbo.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS_AUTODAKAVEBA where FID = :FID");

const QString kBenefitDeleteSql = QStringLiteral(
    "DELETE FROM ORVEK2005_BANK.dbo.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS WHERE (ID=:ID) and (USER_ID <> 268)");

const QString kAutoDakavebaSaveSql = QStringLiteral(
    "EXEC [ORVEK2005_BANK].[dbo].[SP_ADD_EDIT_BANK_AUTODAKAVEBA] :USER_ID,:FID,:SUL_DASAKAVEBELI,:DAKAVEBA_PROC,:COMMENT ");

const QString kBenefitTypesSql = QStringLiteral(
    "select ID, NAME from ORVEK2005_BANK.dbo.SOCIAL_BENEFIT_TYPES where ISNULL(HIDED, 0) = 0 order by ID");

// pidOfPersonItem reads the first twelve characters of this NAME text back as the PID. The birth
// date is written as yyyy/mm/dd.
const QString kFamilyPersonsSql = QStringLiteral(
    "select ITEM_NO, PASS_ID + '  ' + ORVEK2005.dbo.fn_con2utf8_zeko(FIRST_NAME) + ' ' + "
    "ORVEK2005.dbo.fn_con2utf8_zeko(LAST_NAME) + ' ' + CONVERT(varchar(10), BIRTH_DATE, 111) as NAME "
    "from ORVEK2005..FAMILY_DATA_PERSONS where FID = :FID order by ITEM_NO");

// The sums and kCorrectionRowsSql share this filter, so the totals cover exactly the listed rows.
const QString kCorrectionSumsSql = QStringLiteral(
    "select BENEFIT_TYPE, SUM(BEN_MONEY) as SUL from ORVEK2005_BANK.dbo.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS (NOLOCK) "
    "where FID = :FID and (TRANSFERED_DATE is null or DATEDIFF(day, TRANSFERED_DATE, GETDATE()) <= 25) "
    "group by BENEFIT_TYPE");

const QString kCorrectionRowsSql = QStringLiteral(
    "select OP_DATE, PID, BENEFIT_TYPE, BEN_MONEY, COMMENT, USER_ID "
    "from ORVEK2005_BANK.dbo.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS (NOLOCK) "
    "where FID = :FID and (TRANSFERED_DATE is null or DATEDIFF(day, TRANSFERED_DATE, GETDATE()) <= 25) "
    "order by OP_DATE desc, PID, BENEFIT_TYPE");

const QString kCorrectionInsertSql = QStringLiteral(
    "INSERT INTO ORVEK2005_BANK.dbo.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS (FID, OP_DATE, PID, SOURCE, BENEFIT_TYPE, "
    "BEN_MONEY, COMMENT, DEC_REC_ID, USER_ID) VALUES (:FID, :OP_DATE, :PID, :SOURCE, :BENEFIT_TYPE, :BEN_MONEY, "
    ":COMMENT, :DEC_REC_ID, :USER_ID)");

// The loop stops at the first row transferred before day 1 of the current month. Rows without a
// transfer date are counted.
Money monthSum(const QList<TransferMonth> &months, const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    Money sum;
    for (const TransferMonth &m : months) {
        if (m.transferedDate.isValid() && m.transferedDate.date() < first)
            break;
        sum += m.familyMoney + m.childMoney + m.childCard;
    }
    return sum;
}

Withholding withholding(const Money &sum, bool hasRow, const Money &proc, const Money &remaining)
{
    Withholding w;
    if (hasRow) {
        // Example: a sum of 400 at 25 gives 100. A remaining total of 60 lowers it to 60, so the
        // amount out is 340. Without a row nothing is withheld and the amount out equals the sum.
        w.amount = sum.percent(proc);
        if (w.amount > remaining)
            w.amount = remaining;
    }
    w.out = sum - w.amount;
    return w;
}

QString formatPercent(const Money &pct)
{
    // format rounds to two decimals and drops trailing zeros: 12.5 gives "12.5%" and 10 gives
    // "10%".
    return pct.format() + QLatin1Char('%');
}

QColor benefitRowColor(const QVariant &transferedDate, const QVariant &userId, const QDate &today)
{
    const QDateTime t = transferedDate.toDateTime();
    // Grey, for a transfer more than 25 days old, is tested before green. A null date is never
    // grey.
    if (!transferedDate.isNull() && t.isValid() && t.date().daysTo(today) > 25)
        return QColor(0xB0, 0xB0, 0xB0);
    if (!userId.isNull() && userId.toInt() != kSystemUserId)
        return QColor(0xA0, 0xFF, 0xA0);
    return QColor();
}

bool benefitRowDeletable(const QVariant &userId)
{
    // The delete statement spares system rows and, by SQL's NULL rule, rows without a user.
    return !userId.isNull() && userId.isValid() && userId.toInt() != kSystemUserId;
}

QDate opDateMinimum(const QDate &today)
{
    // Example: with today in March, the day 300 days back falls in the previous year, so the
    // minimum is 1 January of the previous year. With today in December, the minimum is 1 January
    // of the current year.
    return QDate(today.addDays(-300).year(), 1, 1);
}

QDate opDateMaximum(const QDate &today)
{
    return QDate(today.year(), today.month(), 1);
}

// Any chosen day is stored as day 1 of its month, which matches opDateMaximum.
QDate opDateStored(const QDate &chosen)
{
    return QDate(chosen.year(), chosen.month(), 1);
}

QString pidOfPersonItem(const QString &itemText)
{
    // The "***" item gives an empty PID.
    if (itemText.trimmed() == QLatin1String("***"))
        return QString();
    return itemText.left(12).trimmed();
}

const QString kNegativeTotalMessage = QStringLiteral("დასაკავებელი თანხა არ შეიძლება იყოს უარყოფითი!");

QString autoDakavebaError(const Money &total, const Money &percent)
{
    // The percentage is checked first, so when both values are wrong only the percentage message
    // is returned. An empty string means no error.
    if (percent.isNegative() || percent > Money::fromInt(100))
        return kPercentRangeMessage;
    if (total.isNegative())
        return kNegativeTotalMessage;
    return QString();
}

} // namespace zvk::bank
