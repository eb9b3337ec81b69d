#pragma once
// TfrNewBankInfo: a family's transfer months, benefit rows and automatic withholding in the
// bank database, with the current month's amount, withholding and amount to transfer.
// Privileged users add correction rows and delete manual rows; everybody edits the automatic
// withholding.

#include "Money.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableView;

namespace zvk {
class ClientDataSet;
class DataSetModel;
}

namespace zvk::bank {

class TfrNewBankInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfrNewBankInfo(QWidget *parent = nullptr);

    QLineEdit *edFID1;
    QPushButton *btFind;
    QPushButton *btEdit;
    QPushButton *btDelete;
    QPushButton *btAutoDAKAVEBA;
    QPushButton *btExcel;
    QPushButton *btExcel2;
    QProgressBar *pbExcel;
    QStatusBar *sbList;
    QTableView *dbgListBank;
    QTableView *dbgListDetail;
    QTableView *dbgDAKAVEBA;
    QLabel *lbTanxa1;
    QLabel *lbDakavebaProc;
    QLabel *lbSulDak;
    QLabel *lbDakaveba;
    QLabel *lbOut;
    ClientDataSet *cdsBankInfo;
    ClientDataSet *cdsBankInfoDetail;
    ClientDataSet *cdsDAKAVEBA;
    DataSetModel *dsBankInfoDetail;

    QString statusText() const;
    /// The FID of the edit, trimmed ("000000000000" when empty).
    QString fidText() const;

public slots:
    void btFindClick();
    void btEditClick();
    void btAutoDAKAVEBAClick();
    void btDeleteClick();

private:
    void afterScroll();
    void detailScroll();
    void computeSummary();

    DataSetModel *m_bankModel;
    DataSetModel *m_dakModel;
    QLabel *m_status;
};

} // namespace zvk::bank
