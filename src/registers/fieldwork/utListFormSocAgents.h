#pragma once
// TfrListFormSocAgents: the local register of social agents ("Social Agents"), one row per
// agent code, shown beside the name of the code's running contract; where the local name
// differs, both name cells are light red until the name is copied over in the editor.  The
// family filter becomes a four-digit agent-code filter; there is no date or region filter.
// The register has no delete statement, so no delete is offered.

#include "utListForm.h"

namespace zvk {

class TfrListFormSocAgents : public TfrListForm {
    Q_OBJECT
public:
    explicit TfrListFormSocAgents(QWidget *parent = nullptr);

    void FormCreate() override;

    /// The code filter's text, empty when it is empty or "0000".
    QString codeFilter() const;

protected:
    void ProcFind() override;
    bool fnAssignEditor() override;
    bool fnAllowDelete() override;
    QVariant dbgListFilteredDataGetCellParams(int row, int column) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

/// Hides the date filter (labels and edits) of a list window.
void hideDateFilter(TfrListForm *list);

} // namespace zvk
