/*
 * List of control rows whose Add button imports instead of opening an editor. The constructor
 * places the m_notEntered filter checkbox and a hidden progress panel in layouts of the base form,
 * rewires Add to btImportClick and sets the column widths. ProcFind builds its select from the
 * checkbox state. fnAllowEdit opens the editor only on an open row, and the cell-parameter hook
 * colours rows by STATE and the confirmation column. btImportClick reads the first table of a
 * chosen source and hands it to ControlImporter. The importer's three callbacks run single
 * statements, parameter sets and scalar queries through cdsExec.
 */
#include "utListDataForControl.h"

#include "AppContext.h"
#include "DialogService.h"
#include "Helpers.h"
#include "OutsideTable.h"
#include "RemovalLogic.h"
#include "ScoreImport.h"
#include "ServerClient.h"
#include "Session.h"
#include "utAddEditDataForControl.h"
#include "utOutsideSource.h"

#include <QCheckBox>
#include <QColor>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

namespace zvk {

using namespace removal;

TfrListDataForControl::TfrListDataForControl(QWidget *parent)
    : TfrListForm(parent), m_notEntered(new QCheckBox(QStringLiteral("მხოლოდ არარეაგირებულები"), this)),
      m_pnImport(new QWidget(this)), m_pbImport(new QProgressBar(m_pnImport))
{
    setWindowTitle(QStringLiteral("ბაზის გაწმენდა"));
    m_notEntered->setObjectName(QStringLiteral("cbNotEntered"));
    m_notEntered->setChecked(true);
    if (auto *ly = findChild<QHBoxLayout *>(QStringLiteral("lyFilterExtra")))
        ly->addWidget(m_notEntered);
    m_pnImport->setObjectName(QStringLiteral("pnImport"));
    m_pbImport->setObjectName(QStringLiteral("pbImport"));
    auto *importLayout = new QHBoxLayout(m_pnImport);
    importLayout->setContentsMargins(0, 0, 0, 0);
    importLayout->addWidget(m_pbImport);
    m_pnImport->hide();
    if (auto *ly = findChild<QHBoxLayout *>(QStringLiteral("lyButtonsExtra")))
        ly->addWidget(m_pnImport);

    // Add imports instead of opening an editor.
    disconnect(btAdd(), &QPushButton::clicked, nullptr, nullptr);
    connect(btAdd(), &QPushButton::clicked, this, [this] { btImportClick(); });

    QList<DataSetModel::ColumnSpec> cols;
    static const QStringList wide = {QStringLiteral("regioni"), QStringLiteral("raioni"), QStringLiteral("misamarTi"),
                                     QStringLiteral("soc#agenti"), QStringLiteral("ojaxis uflebamosili"),
                                     QStringLiteral("kiTxvis #"), QStringLiteral("punqtis #"), QStringLiteral("COMMENT")};
    // The confirmation moment is empty on the rows still open (those the list shows first), so
    // fitting to the contents would leave it too narrow for a date and time once reviewed rows
    // are shown as well.
    const QString confirmedAt = QStringLiteral("dadasturebis TariRi");
    // The width is measured from a sample date-time text with 16 pixels of padding added.
    const int dateTimeWidth =
        dbgListFilteredData()->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 16;
    // The confirmation column gets 400, the fields in wide get 200 and the confirmation moment
    // gets dateTimeWidth. Every other field gets -1.
    for (const QString &f : controlGridFields())
        cols.append({f, f, false, true,
                     f == kConfirmColumn  ? 400
                     : wide.contains(f)   ? 200
                     : f == confirmedAt   ? dateTimeWidth
                                          : -1});
    dsListFilteredData->setColumns(cols);
}

void TfrListDataForControl::FormCreate()
{
    TfrListForm::FormCreate();
    btAdd()->setVisible(fnIsPowerUser());
    btEdit()->setVisible(true);
    btDelete()->setVisible(false); // rows are never deleted from the client
    // The scroll handler runs once so that state derived from the current row is set right after
    // creation, without waiting for a scroll.
    cdsListFilteredDataAfterScroll();
}

bool TfrListDataForControl::fnAssignEditor()
{
    return assignEditor<TfrAddEditDataForControl>();
}

bool TfrListDataForControl::fnAllowDelete()
{
    return false;
}

bool TfrListDataForControl::isOpenRow(int row) const
{
    // A row is open only when both STATE and the confirmation column are null. A confirmed row, or
    // a row with any state, is not editable.
    return isNullValue(rowValue(row, QStringLiteral("STATE"))) && isNullValue(rowValue(row, kConfirmColumn));
}

bool TfrListDataForControl::fnAllowEdit()
{
    const int row = cdsListFilteredData->currentRow();
    // A negative current row, as on an empty list, refuses editing.
    return row >= 0 && isOpenRow(row);
}

void TfrListDataForControl::ProcFind()
{
    // The checkbox state chooses between the select restricted to rows not yet acted on and the
    // full one.
    prOpenFiltered(controlListSelect(m_notEntered->isChecked()), QStringLiteral("P.FID"), QStringLiteral("P.[rai#]"));
}

QVariant TfrListDataForControl::dbgListFilteredDataGetCellParams(int row, int)
{
    // STATE is tested first, so a row with a state is grey even when its confirmation is 1. Only
    // confirmation 1 with a null STATE gives light blue, and every other row gets the default (a
    // null QVariant).
    if (!isNullValue(rowValue(row, QStringLiteral("STATE"))))
        return QColor(128, 128, 128);
    if (rowValue(row, kConfirmColumn).toInt() == 1)
        return QColor(166, 202, 240);
    return QVariant();
}

int TfrListDataForControl::btImportClick()
{
    // A user who is not privileged gets 0 and nothing is shown.
    if (!fnIsPowerUser())
        return 0;
    const QString source = TfrOutsideSource::choose(this, m_lastSource);
    if (source.isEmpty())
        return 0; // cancelled: nothing happens
    // The chosen source is remembered and passed to the chooser on the next import.
    m_lastSource = source;

    outside::OutsideTable table;
    // If reading the table fails, guarded returns false, nothing is imported and the result is 0.
    if (!guarded([&] {
            WaitIndicator wait;
            table = outside::readFirstTable(source);
        }))
        return 0;

    ControlImporter importer(
        [this](const QString &text, const ParamList &params) {
            cdsExec->Close();
            cdsExec->setCommandText(text);
            for (const Param &p : params)
                cdsExec->ParamByName(p.name).setValue(p.value);
            cdsExec->Execute();
        },
        [this](const QString &text, const ParamSet &rows) {
            cdsExec->Close();
            cdsExec->setCommandText(text);
            cdsExec->ExecuteSet(rows);
        },
        [this](const QString &text, const ParamList &params) {
            // The scalar callback opens the query directly through the client. It returns the
            // first column of the first row, or a null QVariant when there is no row or the row
            // has no columns.
            const ResultSet rs = cdsExec->client()->open(cdsExec->providerName(), text, params);
            return rs.rows.isEmpty() || rs.rows.first().isEmpty() ? QVariant() : rs.rows.first().first();
        },
        m_rowsPerSet);
    importer.progress = [this](int value, int maximum) {
        // The maximum is clamped at 0 so that a negative value never gives an inverted range.
        m_pbImport->setRange(0, qMax(0, maximum));
        m_pbImport->setValue(value);
    };

    m_pbImport->setRange(0, qMax(0, table.rowCount()));
    m_pbImport->setValue(0);
    m_pnImport->show();
    // Add is disabled for the whole run so a second import cannot start. It is re-enabled whether
    // the run succeeded or not.
    btAdd()->setEnabled(false);
    int rows = 0;
    const bool ok = guarded([&] {
        WaitIndicator wait;
        rows = importer.run(table);
    });
    m_pnImport->hide();
    btAdd()->setEnabled(true);
    if (!ok)
        return 0;
    // The message counts the table's rows rather than the value run returned. btFindClick then
    // reloads the list, and the function returns run's count.
    DialogService::information(this, QString::number(table.rowCount()) + applications::kRecordsAdded);
    btFindClick();
    return rows;
}

} // namespace zvk
