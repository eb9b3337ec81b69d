#pragma once
// The record-level bank information (bank window, its editor, the displaced families'
// transfers): statements, the editor's live recomputation and the audit text.  Widget-free.

#include "Money.h"

#include <QString>

namespace zvk::bank {

// ---- statements ----------------------------------------------------------------------------
/// The bank list: every column of the record with the carried debt as OLD_VALI, limited to a
/// region (:REGION_ID) and/or one family (:FID) as asked.
QString bankListSql(bool byRegion, bool byFid);
/// The family's transfer rows, newest first (:FID).
extern const QString kBankDetailSql;
/// The editor's load (:FID).
extern const QString kBankPrepareSql;
/// The editor's save (:ACCEPT, :SUL_DASAKAVEBELI, :DAKAVEBA_PROC, :COMMENT, :FROM_BANK_COMMENT, :FID).
extern const QString kBankUpdateSql;
/// The displaced families' list; with a search text (:TXT, :NUM) when `filtered`.
QString devnListSql(bool filtered);
/// A displaced family's transfers (:FAM_NO), newest first.
extern const QString kDevnDetailSql;

/// The region limit of the bank list for a session's top region: the combo index to show
/// (-1: none of the items) and the region number to filter on (0: no limit).  Regions 1 to 12
/// have items; a top region outside 0..12 shows no item but still limits the list to that
/// region number, so a user never sees another region's families.
struct RegionLimit {
    int comboIndex = 0;
    int regionId = 0;
};
RegionLimit regionLimitFor(int topRegionId);
constexpr int kRegionItems = 13;

/// The devn search text read as a family number (0 when it is not an integer).
int devnFamilyNumber(const QString &text);

// ---- the editor's computation -------------------------------------------------------------
struct BankInput {
    Money valiOld;  ///< debt carried in
    Money money;    ///< the month's amount
    Money accept;   ///< manual correction
    Money sul;      ///< total still to withhold
    Money proc;     ///< withholding percentage
};

struct BankResult {
    Money dakaveba;          ///< withholding of the month
    Money trans;             ///< amount to transfer
    Money valiNew;           ///< debt out (TRANS when negative)
    Money proc;              ///< percentage after the computation (0 when there is no total)
    Money sul;               ///< total after the computation (negative totals read as 0)
    bool procEditable = false; ///< the total is positive: the percentage may be edited
    bool procOutOfRange = false; ///< refused percentage: nothing withheld, input kept
};

/// The editor's recomputation, in this order: TRANS = debt in - correction + money; with a
/// positive total and a percentage 0..100 the withholding is TRANS x percentage / 100, lowered
/// to the total; TRANS less the withholding; debt out = TRANS when negative.  Without a
/// positive total the percentage (and a negative total) go back to 0.  A percentage outside
/// 0..100 is refused (procOutOfRange) and kept as typed.
BankResult computeBank(const BankInput &in);

/// Message shown when the percentage lies outside 0..100.
extern const QString kPercentRangeMessage;
/// Message shown when an amount edit holds no number (a lone sign or decimal separator).
extern const QString kNotANumberMessage;

/// The audit description of a saved bank record (values as the edits show them).
QString bankAuditText(const QString &fid, const QString &oldAccept, const QString &newAccept,
                      const QString &oldSul, const QString &newSul);
inline const QString kBankAuditAction = QStringLiteral("EDIT_BANK");

} // namespace zvk::bank
