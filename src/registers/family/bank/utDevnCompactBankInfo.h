#pragma once
// TfrDevnCompactBankInfo: the compactly settled displaced families, searched by free text,
// with the selected family's transfers below.  Read-only.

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

class TfrDevnCompactBankInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfrDevnCompactBankInfo(QWidget *parent = nullptr);

    QLineEdit *edFind;
    QPushButton *btFind;
    QPushButton *btExcel;
    QPushButton *btExcel2;
    QProgressBar *pbExcel;
    QStatusBar *sbList;
    QTableView *dbgListBank;
    QTableView *dbgListDetail;
    ClientDataSet *cdsBankInfo;
    ClientDataSet *cdsBankInfoDetail;

    QString statusText() const;

public slots:
    void btFindClick();

private:
    void afterScroll();

    DataSetModel *m_model;
    DataSetModel *m_detailModel;
    QLabel *m_status;
};

} // namespace zvk::bank
