/*
 * Sets up the social agents register on top of TfrListForm. The constructor turns the family
 * filter into a four-digit code filter, hides the date filter and region tree, and declares the
 * grid columns. ProcFind rebuilds the list statement with or without a SACODE parameter, depending
 * on codeFilter. The editor is TfrAddEditSocAgents and deletes are refused. Rows whose two names
 * differ have both name cells coloured with the editor's mismatchColour, and key presses in the
 * code filter move the grid to a matching agent.
 */
#include "utListFormSocAgents.h"

#include "CheckTreeView.h"
#include "ClientDataSet.h"
#include "DoubleMaskEdit.h"
#include "FieldWorkLogic.h"
#include "GeoText.h"
#include "utAddEditSocAgents.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace zvk {

using namespace fieldwork;

void hideDateFilter(TfrListForm *list)
{
    // Labels that are not found are skipped, while the two date edits are hidden unconditionally.
    for (const char *name : {"Label1", "Label3", "Label4"})
        if (auto *l = list->findChild<QLabel *>(QString::fromLatin1(name)))
            l->hide();
    list->dtpDateFrom()->hide();
    list->dtpDateTo()->hide();
}

TfrListFormSocAgents::TfrListFormSocAgents(QWidget *parent)
    : TfrListForm(parent)
{
    setObjectName(QStringLiteral("TfrListFormSocAgents"));
    setWindowTitle(QStringLiteral("Social Agents"));
    if (auto *l = findChild<QLabel *>(QStringLiteral("Label2")))
        l->setText(fnGeoToUnicode(QStringLiteral("ÓÏÝÉÀËÖÒÉ ÀÂÄÍÔÉÓ ÊÏÃÉ :")));
    edFID1()->setInputMask(inputMaskFromEditMask(QStringLiteral("9999;0;0")));
    edFID1()->setMinimumWidth(60);
    hideDateFilter(this);
    cblRegions()->hide();

    QList<DataSetModel::ColumnSpec> cols;
    const std::pair<const char *, int> grid[] = {{"SACODE", 54}, {"FULL_NAME", 200}, {"FULL_NAME_ORVEK2005", 200},
                                                 {"RAION", 120}, {"STATUS", 61}, {"REC_ID", -1},
                                                 {"REC_ID_ORVEK2005", -1}};
    for (const auto &[field, width] : grid) {
        DataSetModel::ColumnSpec c;
        c.field = QString::fromLatin1(field);
        c.width = width;
        c.sortable = true;
        // Every column is sortable, and only RAION is flagged as legacy text.
        c.legacy = c.field == u"RAION";
        cols << c;
    }
    dsListFilteredData->setColumns(cols);
}

void TfrListFormSocAgents::FormCreate()
{
    TfrListForm::FormCreate();
    // No delete statement: nothing to offer.
    btDelete()->setVisible(false);
}

QString TfrListFormSocAgents::codeFilter() const
{
    const QString code = TDoubleMaskEdit::editText(edFID1()).trimmed();
    // isEmptyAgentCode decides which texts mean "no filter", and in that case no SACODE parameter
    // is bound.
    return isEmptyAgentCode(code) ? QString() : code;
}

void TfrListFormSocAgents::ProcFind()
{
    TfrListForm::ProcFind();
    const QString code = codeFilter();
    cdsListFilteredData->Close();
    // The statement gets its code condition only when a code is set, and the parameter is bound
    // only then, so the statement and its parameters always match.
    cdsListFilteredData->setCommandText(socAgentsListSQL(!code.isEmpty()));
    if (!code.isEmpty())
        cdsListFilteredData->ParamByName(QStringLiteral("SACODE")).setAsString(code);
    cdsListFilteredData->Open();
}

bool TfrListFormSocAgents::fnAssignEditor()
{
    return assignEditor<TfrAddEditSocAgents>();
}

bool TfrListFormSocAgents::fnAllowDelete()
{
    // Deletes are refused for every row.
    return false;
}

QVariant TfrListFormSocAgents::dbgListFilteredDataGetCellParams(int row, int column)
{
    const QString field = dsListFilteredData->fieldName(column);
    // Only the two name columns are coloured; every other cell gets an empty variant.
    if (field != u"FULL_NAME" && field != u"FULL_NAME_ORVEK2005")
        return QVariant();
    // This is a plain text comparison of the stored names, so a difference of one trailing blank
    // is enough to colour both cells.
    if (rowValue(row, QStringLiteral("FULL_NAME")).toString() != rowValue(row, QStringLiteral("FULL_NAME_ORVEK2005")).toString())
        return TfrAddEditSocAgents::mismatchColour();
    return QVariant();
}

bool TfrListFormSocAgents::eventFilter(QObject *watched, QEvent *event)
{
    // Typing a code moves the grid to the first agent with the code typed so far.
    if (watched == edFID1() && event->type() == QEvent::KeyPress && cdsListFilteredData->isActive()) {
        guarded([this] {
            cdsListFilteredData->Locate(QStringLiteral("SACODE"), TDoubleMaskEdit::editText(edFID1()));
        });
    }
    // The event always goes on to the base filter, so the edit still receives the key.
    return TfrListForm::eventFilter(watched, event);
}

} // namespace zvk
