#pragma once
// TfrAddEditNewBankInfo: a privileged user adds a correction row (benefit type, person,
// month, amount, comment) to a family's benefit rows.  Opened in edit mode with the FID.

#include "utAddEditDataForm.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTableView;

namespace zvk {
class DataSetModel;
}

namespace zvk::bank {

class TfrAddEditNewBankInfo : public TfrAddEditDataForm {
    Q_OBJECT
public:
    explicit TfrAddEditNewBankInfo(QWidget *parent = nullptr);

    QComboBox *cbBenefitType;
    QComboBox *cbPerson;
    QDateEdit *edOpDate;
    QLineEdit *ceCorrect;
    QLineEdit *edComment;
    QTableView *dbgPrepare;
    QTableView *dbgDetail;
    ClientDataSet *cdsDetail;

protected:
    void PrepareData() override;
    bool prSaveData() override;

private:
    DataSetModel *m_prepareModel;
    DataSetModel *m_detailModel;
};

} // namespace zvk::bank
