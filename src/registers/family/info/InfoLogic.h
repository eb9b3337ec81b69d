#pragma once
// The family information window's statements and documents, without widgets: the loading
// queries of its pages (all through dspInfoApplications, the FID bound as text to :FID), the
// extract's file name, and the one-page family summary.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zvk {
class ClientDataSet;
namespace odf { class TextDocument; }
}

namespace zvk::familyinfo {

/// The data sets of the window, in the order their grids appear.
enum class InfoSet {
    Applications,   ///< cdsApplications: applications of every version and their archives
    AppErrors,      ///< cdsAppErrors: the application's persons found in other families
    Decl,           ///< cdsDecl: declarations of every version, with the agent who took them
    FamilyData,     ///< cdsFamily_Data: the score records
    FamDatBad,      ///< cdsFamDatBad: control lists holding the family
    Danishvna,      ///< cdsDanishvna: the allowance register and assignments
    DanErrInfo,     ///< cdsDanErrInfo: suspensions, stops and restorations
    Bank,           ///< cdsBank: bank records
    BankHistory,    ///< cdsBankHistory: transfers, newest version and date first
    NewScore,       ///< cdsNewScore: computed values for privileged users
};

/// The object name of a data set ("cdsApplications", ...).
QString infoSetName(InfoSet set);
/// The query of a data set; every FID parameter is :FID.
QString infoStatement(InfoSet set);

/// "<folder>/<FID>_yyyy-mm-dd__hh_mm_ss.pdf": where the extract requested at `moment` is saved.
QString extractFileName(const QString &folder, const QString &fid, const QDateTime &moment);
/// "<folder>/<FID>_info_yyyy-mm-dd__hh_mm_ss.odt": where the family summary is saved.
QString summaryFileName(const QString &folder, const QString &fid, const QDateTime &moment);

/// The ten values of the family summary, read from the data sets as the last search left them.
struct FamilySummary {
    QString fid;             ///< the FID of the family the data sets hold
    QString address;         ///< first declaration's address parts joined by blanks
    QString representative;  ///< first declaration's representative, last name first
    QString applicationDate; ///< ADT of the first application row
    QString generationDate;  ///< GEN_DATE of the first application row
    int declarationCount = 0;///< rows of the score records (as the summary has always counted)
    QString declarationDates;///< visit dates, each followed by three blanks, repeats in a row once
    QString scores;          ///< rating scores, each followed by three blanks
    bool allowanceReceiver = false; ///< a current bank record exists
};

/// Reads the summary's values; moves each data set to its first row.  Closed or empty data
/// sets give empty values.  Legacy-encoded texts come back in Unicode Georgian.
FamilySummary readFamilySummary(const QString &fidText, ClientDataSet *bank, ClientDataSet *decl,
                                ClientDataSet *applications, ClientDataSet *familyData);

/// Declaration dates as the summary lists them: each date's text followed by three blanks, a
/// date equal to the one appended just before skipped.
QString joinDeclarationDates(const QStringList &dates);

/// Types the summary: the centred title, fifteen empty paragraphs and ten labelled lines with
/// underlined values.  The decent-start programme line has no value (the database holds no
/// data on programme participants).
void writeFamilySummary(odf::TextDocument &doc, const FamilySummary &summary);

/// The summary's texts in Unicode Georgian (title first, then the ten labels without tabs).
QStringList familySummaryLabels();

} // namespace zvk::familyinfo
