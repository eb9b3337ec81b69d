#pragma once
// TListAuthorise: the authorise command of a register window.  One piece serves every register
// whose rows a user authorises from the list (applications and declarations V3, written acts,
// monitoring results, correction requests...):
//
//   - the button btAutorize ("ავტორიზაცია") in the list's button row, enabled while the list
//     has a current row (optionally only while that row is not yet authorised);
//   - btAutorizeClick: "Are You Sure?" (OK / Cancel); on OK the statement runs through dspExec
//     with the current row's REC_ID bound as the integer parameter :REC_ID; the list is
//     refreshed in both cases and stays on the same record (found again by REC_ID, else on the
//     same row number);
//   - the colour of authorised rows: silver (192, 192, 192) when the state column holds 100.
//
// A server error of the statement or of the refresh is shown in the error box; the list stays
// usable.
//
// Usage, in a window derived from TfrListForm:
//
//   // constructor
//   m_authorise = new TListAuthorise(this, QStringLiteral("exec PR_AUTORIZE_SOMETHING :REC_ID"),
//                                    QStringLiteral("STATE"));
//   m_authorise->setOnlyOpenRows(true);   // optional: no authorise on an authorised row
//
//   // cell colours
//   QVariant dbgListFilteredDataGetCellParams(int row, int) override
//   { return m_authorise->rowColour(row); }
//
//   // tests and menus reach the button as m_authorise->btAutorize() and run the command with
//   // m_authorise->btAutorizeClick() (the button is already connected to it).
//
// The object belongs to the list window (QObject parent) and lives as long as it does.

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>

class QPushButton;

namespace zvk {

class ClientDataSet;
class TfrListForm;

class TListAuthorise : public QObject {
    Q_OBJECT
public:
    /// `statement` takes the integer parameter :REC_ID; `stateField` is the list column that
    /// holds 100 for an authorised row (REC_STATE, STATE...).
    TListAuthorise(TfrListForm *list, const QString &statement, const QString &stateField);

    QPushButton *btAutorize() const { return m_button; }
    /// The dataset that runs the statement (provider dspExec).
    ClientDataSet *cdsAutorize() const { return m_cds; }

    /// When set, the button is disabled on rows already authorised.  Default: off.
    void setOnlyOpenRows(bool on);

    /// Whether a list row is authorised (its state column holds 100).
    bool isAuthorised(int row) const;
    /// Silver for an authorised row, an invalid value (default colour) otherwise.
    QVariant rowColour(int row) const;
    static QColor silver() { return QColor(192, 192, 192); }

public slots:
    /// Confirms, runs the statement for the current row and refreshes the list.  Returns
    /// whether the statement ran.
    bool btAutorizeClick();
    /// Enables the button from the list's current row (runs on every open and cursor move).
    void updateButton();

private:
    void refreshKeepingRow(const QVariant &recId);

    TfrListForm *m_list;
    QString m_stateField;
    QPushButton *m_button;
    ClientDataSet *m_cds;
    bool m_onlyOpen = false;
};

} // namespace zvk
