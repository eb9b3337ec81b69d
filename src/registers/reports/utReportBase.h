#pragma once
// TfrReportBase: what the read-only report dialogs share.  A modal dialog with one grid
// (JvDBUltimGrid1: read-only, title-click sorting) on cdsList (provider dspExec), a status bar
// sbList of three panels, the buttons Close and Excel (export of the grid with pbExcel), and,
// as a report needs them, the district tree tvDictricts with its label lbDist and the
// private-number filter mePID with the search button btFind.
//
// The "Print" button of these dialogs never had an action; it stays hidden rather than
// offering a button that does nothing.
//
// A derived report sets its caption and columns, chooses its parts (useDistricts, usePid,
// showPosition) in its constructor and runs its query in ProcFind.  btFindClick and, in the
// reports with a district tree, a click on a node run it: the node's number is passed on and
// lbDist names the node; without a chosen node the user is asked to choose a district.
// Server errors are shown in the error box and the dialog stays open with its previous rows.

#include "DataSetModel.h"
#include "ReportsLogic.h"

#include <QDialog>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace Ui { class TfrReportBase; }

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTableView;
class QTreeWidget;

namespace zvk {

class ClientDataSet;
class TDBGridToExcel;

class TfrReportBase : public QDialog {
    Q_OBJECT
public:
    explicit TfrReportBase(QWidget *parent = nullptr);
    ~TfrReportBase() override;

    ClientDataSet *cdsList;
    DataSetModel *dsList;
    TDBGridToExcel *DBGridToExcel1;

    QTableView *JvDBUltimGrid1() const;
    QTreeWidget *tvDictricts() const;
    QLabel *lbDist() const;
    QLineEdit *mePID() const;
    QPushButton *btFind() const;
    QPushButton *btExcel() const;
    QPushButton *btPrint() const;
    QPushButton *btClose() const;
    QProgressBar *pbExcel() const;
    QStatusBar *sbList() const;
    QSplitter *spGrids() const;
    /// Text of a status-bar panel (0..2).
    QString statusPanelText(int panel) const;

    /// The edit text of mePID, blanks as '0' ("00000000000" when untouched).
    QString pidText() const;
    /// The data (region or department number) of the selected tree node; none when no node
    /// is selected.
    std::optional<int> selectedDistrict() const;
    /// Selects the first node whose data equals `id` and writes the label; false when none has it.
    bool selectDistrict(int id);

public slots:
    /// Runs the report's query for the chosen district (the tree click does the same).
    void btFindClick();
    void btExcelClick();

protected:
    /// The report's query; `district` is the chosen node's number (0 for reports without a
    /// district choice).
    virtual void ProcFind(int district);

    /// Fills the district tree and selects the node of the session's region (no query runs).
    void useDistricts();
    /// Shows the private-number filter and the search button.
    void usePid();
    /// Panel 0 of sbList shows "row / rows" after every cursor move.
    void showPosition();
    /// Colours: the provider answers whether a cell of a row is light red.
    void setHighlight(std::function<bool(const QString &field, const reports::RowValue &value)> rule);
    /// Whether btFindClick needs a chosen district (on once useDistricts ran; a report whose
    /// tree only shows the districts turns it off).
    bool m_needsDistrict = false;

    /// Opens the query with :PID (when the text has it) from mePID and the further
    /// parameters, and shows its rows in cdsList.  When the query fails the previous rows stay.
    void openList(const QString &sql, const ParamList &params = {});
    /// Runs fn; an exception is shown in the error box.  False when one was raised.
    bool guarded(const std::function<void()> &fn);
    /// A field of a row of a dataset's result.
    static QVariant rowValue(const ClientDataSet *ds, int row, const QString &field);
    /// Grid defaults of the reports: read-only, sorting on title click, row height.
    static void prepareGrid(QTableView *grid, DataSetModel *model);

    std::unique_ptr<Ui::TfrReportBase> ui;

    /// Before the first search the grids are empty: their columns are widened to their titles.
    void showEvent(QShowEvent *event) override;

private:
    void cdsListAfterScroll();
    void tvDictrictsClick();

    QLabel *m_panels[3] = {nullptr, nullptr, nullptr};
    bool m_showPosition = false;
    bool m_titlesFitted = false;
};

} // namespace zvk
