#pragma once
// TfrListForm: the base of every register window.  A child window of the main frame that
// lists the records of one table filtered by family ID, a date range and the user's regions,
// hands the current record to the register's editor for adding, editing or viewing, deletes
// a record after confirmation and exports the grid to a spreadsheet.
//
// A derived register supplies its caption, its query (ProcFind, usually one call of
// prOpenFiltered), its editor (fnAssignEditor with assignEditor<T>()), its rules
// (fnAllowDelete, fnAllowEdit), its delete statement (stDeleteSQL) and optionally cell colours
// (dbgListFilteredDataGetCellParams).  FormCreate() runs when the window is first shown (the
// main window's command creates it and shows it in the frame), or earlier when called.
//
// Every handler shows a server error in the error box and leaves the window usable.

#include "DataSetModel.h"
#include "utAddEditDataForm.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui { class TfrListForm; }

class QLabel;
class QLineEdit;
class QDateEdit;
class QPushButton;
class QProgressBar;
class QTableView;
class QMdiSubWindow;

namespace zvk {

class ClientDataSet;
class TCheckTreeView;
class TDBGridToExcel;

class TfrListForm : public QWidget {
    Q_OBJECT
public:
    explicit TfrListForm(QWidget *parent = nullptr);
    ~TfrListForm() override;
    /// What a delete shows when another user changed the row since the list was read.
    static const QString &changedMeanwhileMessage();

    /// Fills the region tree, sets the filters and the buttons, runs the first search.  Runs
    /// once; a derived window's override calls the base first.
    virtual void FormCreate();
    /// Refreshes the list when it is open (the window became active again).
    virtual void FormActivate();

    // ---- fields ---------------------------------------------------------------------------
    /// The register's delete statement with the integer parameter :REC_ID.
    QString stDeleteSQL;
    /// The checked tree nodes as " (-1,<id>,...) ".
    QString stCheckedIN;

    // ---- controls (object names as designed) ----------------------------------------------
    QLineEdit *edFID1() const;
    QDateEdit *dtpDateFrom() const;
    QDateEdit *dtpDateTo() const;
    TCheckTreeView *cblRegions() const;
    QTableView *dbgListFilteredData() const;
    QPushButton *btFind() const;
    QPushButton *btAdd() const;
    QPushButton *btEdit() const;
    QPushButton *btView() const;
    QPushButton *btDelete() const;
    QPushButton *btExcel() const;
    QProgressBar *pbExcel() const;
    /// Text of a panel of the window's status bar sbList (0 shows the position).
    QString statusPanelText(int panel) const;

    ClientDataSet *cdsListFilteredData;
    ClientDataSet *cdsDelete;
    ClientDataSet *cdsExec;
    ClientDataSet *cdsExec2;
    DataSetModel *dsListFilteredData;
    TDBGridToExcel *DBGridToExcel1;

    /// The FID filter's text, empty when the filter is empty.
    QString fidFilter() const;

public slots:
    void btFindClick();
    void btAddClick();
    void btEditClick();
    void btViewClick();
    void btDeleteClick();
    void btExcelClick();
    void cblRegionsExit();

protected:
    // ---- overridable operations -----------------------------------------------------------
    /// Creates the register's editor (assignEditor<T>()) and returns true; the base has none.
    virtual bool fnAssignEditor();
    /// Whether the current row may be deleted.
    virtual bool fnAllowDelete();
    /// Whether the current row may be edited.
    virtual bool fnAllowEdit();
    /// Called after the delete was confirmed, before stDeleteSQL runs: whether the record may
    /// still be deleted now (the list may be older than another user's change to it).  A register
    /// whose rule depends on the row's state reads it again here and says why not.
    virtual bool fnStillDeletable(int recId);
    /// For fnStillDeletable: reads `column` of the record again from `table`; when the record is
    /// still there and `allowed` no longer holds for the value, shows `message` and answers false.
    bool fnRecheckRow(const QString &table, int recId, const QString &column,
                      const std::function<bool(const QVariant &)> &allowed, const QString &message);
    /// Builds the register's query from the filters and opens cdsListFilteredData.
    virtual void ProcFind();
    /// Background of a cell; an invalid value keeps the default.
    virtual QVariant dbgListFilteredDataGetCellParams(int row, int column);

    /// Makes a fresh editor of type T the current editor.
    template <typename T> bool assignEditor()
    {
        m_editor = std::make_unique<T>(this);
        return true;
    }
    TfrAddEditDataForm *currentEditor() const { return m_editor.get(); }

    /// Opens the list with the filter convention of the registers: `selectWhere` selects the
    /// rows whose entry date lies between :DATE_FROM and :DATE_TO; one condition is added:
    /// `fidColumn` = :FID when the FID filter is set, otherwise `regionColumn` IN stCheckedIN.
    /// `tail` (ORDER BY ...) follows.  The dates follow the register date rule.
    void prOpenFiltered(const QString &selectWhere, const QString &fidColumn, const QString &regionColumn,
                        const QString &tail = QString());

    /// A field of the current list row (null when there is none).
    QVariant currentValue(const QString &field) const;
    /// A field of any list row.
    QVariant rowValue(int row, const QString &field) const;

    virtual void cdsListFilteredDataAfterOpen();
    virtual void cdsListFilteredDataAfterScroll();
    /// The list was closed (not a refresh in progress): no row buttons, no position.
    virtual void cdsListFilteredDataAfterClose();
    /// Moves the cursor to the first row whose FID equals the filter's current text.
    void edFID1KeyPress();

    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    /// Runs a handler; an exception is shown in the error box.  False when one was raised.
    bool guarded(const std::function<void()> &fn);

    std::unique_ptr<Ui::TfrListForm> ui;

private:
    void runEditor(TFormMode mode, bool needsRow, bool refreshAfter);
    void refreshList();
    void updateRowButtons();

    std::unique_ptr<TfrAddEditDataForm> m_editor;
    QLabel *m_panels[3] = {nullptr, nullptr, nullptr};
    bool m_created = false;
    QMdiSubWindow *m_subWindow = nullptr;
};

} // namespace zvk
