#pragma once
// TfrAddEditBankAUTODAKAVEBA: the family's automatic withholding (remaining total,
// percentage, comment), written through the bank database's procedure.  Opened in edit mode
// with the FID.

#include "utAddEditDataForm.h"

class QLabel;
class QLineEdit;

namespace zvk::bank {

class TfrAddEditBankAUTODAKAVEBA : public TfrAddEditDataForm {
    Q_OBJECT
public:
    explicit TfrAddEditBankAUTODAKAVEBA(QWidget *parent = nullptr);

    QLabel *lbFID;
    QLineEdit *edComment;
    QLineEdit *ceSUL_DASAKAVEBELI;
    QLineEdit *ceDAKAVEBA_PROC;

protected:
    void PrepareData() override;
    bool prSaveData() override;
    void showEvent(QShowEvent *event) override;
};

} // namespace zvk::bank
