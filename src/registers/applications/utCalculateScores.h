#pragma once
// TfrCalculateScores ("frCalculateScores"): loads lists prepared outside the system into the
// staging tables of the server and starts the procedures that compute and apply the
// families' scores.  Each step asks for an outside table (a step runs only with a source
// different from the one used last; a step that failed does not count as a use), empties its
// staging table, inserts the rows in batches (one log line per row, progress bar), runs its
// procedure and ticks its "Done" box.

#include "ScoreImport.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui { class TfrCalculateScores; }

class QCheckBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace zvk {

class ClientDataSet;

class TfrCalculateScores : public QDialog {
    Q_OBJECT
public:
    explicit TfrCalculateScores(QWidget *parent = nullptr);
    ~TfrCalculateScores() override;

    QPushButton *stepButton(const QString &name) const;
    /// The "Done" box of a step (by its button's name).
    QCheckBox *doneBox(const QString &stepName) const;
    QPlainTextEdit *mmLog() const;
    QProgressBar *pbImport() const;
    /// The source held since the last accepted choice.
    QString connectionString() const { return m_gate.current(); }

    /// Rows sent per server call (benchmarks and tests vary it).
    void setRowsPerCall(int rows) { m_rowsPerCall = rows; }

    /// Runs a step as its button does.
    void runStep(const QString &stepName);

    ClientDataSet *cdsExec;

private:
    void execute(const QString &text, const ParamList &params);

    std::unique_ptr<Ui::TfrCalculateScores> ui;
    applications::SourceGate m_gate;
    int m_rowsPerCall = applications::kRowsPerSet;
};

} // namespace zvk
