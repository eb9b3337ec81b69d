#pragma once
// TfrAddEditDataSopsAndPauses: the editor of pauses, stops and restorations of the allowance.
// The user fixes the kind once (leaving the kind list), then enters families one after the
// other: the FID typed twice is checked for that kind at once; a pause also names the
// allowance's receiver; pauses and stops take effect from the server's next stop date, a
// restoration from its restoration date (only privileged users may change it).  Entries are
// added and viewed, never edited.

#include "StopsAndPausesLogic.h"
#include "utAddEditDataForm.h"

#include <QDate>
#include <QStringList>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace Ui { class TfrAddEditDataSopsAndPauses; }

namespace zvk {

class TDoubleMaskEdit;

class TfrAddEditDataSopsAndPauses : public TfrAddEditDataForm {
    Q_OBJECT
public:
    explicit TfrAddEditDataSopsAndPauses(QWidget *parent = nullptr);
    ~TfrAddEditDataSopsAndPauses() override;

    // ---- controls --------------------------------------------------------------------------
    QComboBox *cbMode() const;
    QLabel *lbActionDate() const;
    QLabel *lbDateMode() const;
    QDateEdit *deRestoreDate() const;
    TDoubleMaskEdit *dmeFID() const;
    TDoubleMaskEdit *dmePID() const;
    QWidget *pnStopCode() const;
    QComboBox *cbStopCode() const;
    QLabel *lbCodeDescrip() const;
    QLineEdit *edComment() const;

    // ---- state -----------------------------------------------------------------------------
    int iActionType = allowances::kPause;
    QString stStopCode;
    QDate dtNextStopDate;
    QDate dtStopDate;
    QStringList slDescriptions;
    QString stFID_EDIT;

    // ---- handlers (public for the tests that drive the editor) -----------------------------
    /// Fixes the chosen kind: loads its codes, shows the inputs it needs, disables the list.
    void cbModeExit();
    void cbStopCodeChange();
    bool dmeFIDCheck(const QString &stValue, bool &MustReturn);
    bool dmePIDCheck(const QString &stValue, bool &MustReturn);
    void deRestoreDateExit();

protected:
    void PrepareData() override;
    bool prSaveData() override;
    void prClearInput() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// cbModeExit on leaving the kind list, with a server error shown in the error box.
    void confirmMode();
    bool applyCheck(const allowances::FidCheckResult &r);
    /// After a refused restoration family: no entry to end, no date shown.
    void forgetRestoredEntry();
    void showNextStopDate();
    void focusFault(allowances::StopFault f);

    /// The family the receiver's private number was checked against (or loaded with).
    QString m_pidFid;

    std::unique_ptr<Ui::TfrAddEditDataSopsAndPauses> ui;
    ClientDataSet *cdsCheckFid;
    ClientDataSet *cdsGetNextStopDate;
    ClientDataSet *cdsGetCodes;
};

} // namespace zvk
