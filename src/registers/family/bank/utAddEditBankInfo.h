#pragma once
// TfrAddEditBankInfo: a privileged user's correction of a family's bank record (manual
// correction, total to withhold, percentage, comments) with the transfer recomputed live and
// an audit row written on save.  Opened in edit mode with the FID as key.

#include "BankInfoLogic.h"
#include "utAddEditDataForm.h"

class QLabel;
class QLineEdit;
class QTableView;

namespace zvk {
class DataSetModel;
}

namespace zvk::bank {

class TfrAddEditBankInfo : public TfrAddEditDataForm {
    Q_OBJECT
public:
    explicit TfrAddEditBankInfo(QWidget *parent = nullptr);

    QLineEdit *ceVALI_OLD;
    QLineEdit *ceMONEY;
    QLineEdit *ceACCEPT;
    QLineEdit *ceVALI_NEW;
    QLineEdit *ceDAKAVEBA;
    QLineEdit *ceDAKAVEBA_PROC;
    QLineEdit *ceSUL_DASAKAVEBELI;
    QLineEdit *ceTRANS;
    QLineEdit *edComment;
    QLineEdit *edFROM_BANK_COMMENT;
    QLabel *lbFID;
    QLabel *lbPercentError;
    QTableView *dbgDetail;
    ClientDataSet *cdsDetail;

    /// The texts of ceACCEPT and ceSUL_DASAKAVEBELI as loaded.
    QString OldAccept;
    QString OldSulDasakavebeli;

protected:
    void PrepareData() override;
    bool prSaveData() override;
    void showEvent(QShowEvent *event) override;

private:
    /// Runs the recomputation; `fromTotals` when the correction or the total changed (the
    /// percentage becomes editable once the total is positive).
    void recompute(bool fromTotals);
    BankInput input() const;

    DataSetModel *m_detailModel;
    bool m_computing = false;
};

} // namespace zvk::bank
