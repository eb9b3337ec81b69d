#pragma once
// TfrMonitorForGen: the monitor samples - groups prepared for a generation, the printed
// groups with their families - and the monitors' register printed for a group.

#include "PreparedReport.h"

#include <QDialog>
#include <QPageLayout>

#include <memory>
#include <optional>

class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;

namespace zvk {
class ClientDataSet;
class DataSetModel;
}

namespace zvk::bank {

class TfrMonitorForGen : public QDialog {
    Q_OBJECT
public:
    explicit TfrMonitorForGen(QWidget *parent = nullptr);

    QTabWidget *pcForGeneration;
    QTableView *dbgListFilteredData;
    QPushButton *btCreateGeneration;
    QTableView *JvDBUltimGrid1;
    QTableView *JvDBUltimGrid2;
    QPushButton *btPrint;
    QPushButton *btExcel;
    QPushButton *btClose;
    QProgressBar *pbExcel;
    ClientDataSet *cdsMonitorForGen;
    ClientDataSet *cdsGensDates;
    ClientDataSet *cdsGens;

    /// Reopens both group lists (opening and reload).
    void reload();
    /// Lists the families of a printed group (row of the printed groups).
    void JvDBUltimGrid1CellClick(int row);
    /// The monitors' register of the listed families (null when no group is listed).
    std::shared_ptr<report::PreparedReport> prepareReport();

public slots:
    void btPrintClick();
    void btExcelClick();

private:
    DataSetModel *m_groups;
    DataSetModel *m_printed;
    DataSetModel *m_families;
    std::optional<QPageLayout> m_pageLayout;
};

} // namespace zvk::bank
