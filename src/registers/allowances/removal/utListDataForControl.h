#pragma once
// TfrListDataForControl ("ბაზის გაწმენდა"): control data on families' declarations, imported
// from an outside table, each row reviewed once.  A privileged user imports a table (CSV file,
// SQLite file or ODBC source) with the Add button; reviewers open an unreviewed row and
// confirm it.  Rows confirmed are sky blue, reviewed rows grey; nothing is deleted here.

#include "RemovalLogic.h"
#include "utListForm.h"

class QCheckBox;
class QProgressBar;

namespace zvk {

class TfrListDataForControl : public TfrListForm {
    Q_OBJECT
public:
    explicit TfrListDataForControl(QWidget *parent = nullptr);

    void FormCreate() override;

    QCheckBox *cbNotEntered() const { return m_notEntered; }
    QWidget *pnImport() const { return m_pnImport; }
    QProgressBar *pbImport() const { return m_pbImport; }

    /// The import of the Add button: chooses the source, reads its first table and adds its
    /// rows as a whole.  Returns the number of rows added (0 when cancelled or refused).
    int btImportClick();
    /// Rows per parameter set, each set one transaction (tests make sets small).
    void setRowsPerSet(int rows) { m_rowsPerSet = rows; }

    /// A row nobody has acted on yet.
    bool isOpenRow(int row) const;

protected:
    bool fnAssignEditor() override;
    bool fnAllowDelete() override;
    bool fnAllowEdit() override;
    void ProcFind() override;
    QVariant dbgListFilteredDataGetCellParams(int row, int column) override;

private:
    QCheckBox *m_notEntered;
    QWidget *m_pnImport;
    QProgressBar *m_pbImport;
    QString m_lastSource;
    int m_rowsPerSet = removal::ControlImporter::kRowsPerSet;
};

} // namespace zvk
