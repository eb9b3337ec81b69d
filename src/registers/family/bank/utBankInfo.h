#pragma once
// TfrBankInfo: the current bank records of the user's region (or of one family) with the
// selected family's transfers below; a privileged user corrects a record in TfrAddEditBankInfo.

#include <QWidget>

class QComboBox;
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

class TfrBankInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfrBankInfo(QWidget *parent = nullptr);

    QComboBox *cdRegions;
    QLineEdit *edFID1;
    QPushButton *btFind;
    QPushButton *btEdit;
    QPushButton *btExcel;
    QPushButton *btExcel2;
    QProgressBar *pbExcel;
    QStatusBar *sbList;
    QTableView *dbgListBank;
    QTableView *dbgListDetail;
    ClientDataSet *cdsBankInfo;
    ClientDataSet *cdsBankInfoDetail;
    DataSetModel *dsBankInfo;
    DataSetModel *dsBankInfoDetail;

    /// Text of the window's status panel 0 (row position).
    QString statusText() const;
    /// The summary value shown for a column (MONEY, DAKAVEBA, TRANS, ACCEPT, SUL_DASAKAVEBELI,
    /// DAKAVEBA_PROC).
    QString summaryText(const QString &column) const;
    /// The region number the list is limited to (0: none).
    int regionLimit() const { return m_regionId; }

public slots:
    void btFindClick();
    void btEditClick();
    void btExcelClick();
    void btExcel2Click();

private:
    void afterScroll();
    void updateSummary();

    QLabel *m_status;
    QList<QPair<QString, QLabel *>> m_summary;
    int m_regionId = 0;
};

} // namespace zvk::bank
