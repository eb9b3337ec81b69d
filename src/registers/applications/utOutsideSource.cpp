/*
 * A modal dialog for picking an outside table source. Three radio buttons in an exclusive button
 * group carry OutsideSource::Kind values as ids, and a line edit with a browse button holds the
 * location. The constructor parses the current source text to preselect the kind and fill the
 * location. browse fills in a file path, and sourceText rebuilds an OutsideSource from the checked
 * id and the typed text. choose runs the dialog and returns the result, or empty on cancel.
 */
#include "utOutsideSource.h"

#include "DialogService.h"
#include "OutsideTable.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zvk {

using outside::OutsideSource;

TfrOutsideSource::TfrOutsideSource(const QString &current, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrOutsideSource"));
    setWindowTitle(QStringLiteral("Data Link Properties"));
    // A file path or a connection string: typed keys stay Latin whatever layout a Georgian
    // window has switched on.
    setProperty("latinOnly", true);
    auto *ly = new QVBoxLayout(this);
    m_group = new QButtonGroup(this);
    m_csv = new QRadioButton(QStringLiteral("CSV file"), this);
    m_sqlite = new QRadioButton(QStringLiteral("SQLite database file"), this);
    m_odbc = new QRadioButton(QStringLiteral("ODBC connection string"), this);
    m_csv->setObjectName(QStringLiteral("rbCsv"));
    m_sqlite->setObjectName(QStringLiteral("rbSqlite"));
    m_odbc->setObjectName(QStringLiteral("rbOdbc"));
    // Button ids are the Kind values cast to int, so sourceText can cast checkedId() straight back
    // to a Kind. The enum values and these ids must stay in step.
    m_group->addButton(m_csv, int(OutsideSource::Kind::Csv));
    m_group->addButton(m_sqlite, int(OutsideSource::Kind::Sqlite));
    m_group->addButton(m_odbc, int(OutsideSource::Kind::Odbc));
    for (QRadioButton *r : {m_csv, m_sqlite, m_odbc})
        ly->addWidget(r);
    auto *row = new QHBoxLayout;
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edSource"));
    m_edit->setMinimumWidth(360);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("btBrowse"));
    row->addWidget(m_edit);
    row->addWidget(m_browse);
    ly->addLayout(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("btOk"));
    ly->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_browse, &QPushButton::clicked, this, &TfrOutsideSource::browse);
    // An ODBC source has no file to browse. idClicked fires only on user clicks, which is why the
    // initial enabled state is set separately below.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        m_browse->setEnabled(id != int(OutsideSource::Kind::Odbc));
    });

    const OutsideSource s = OutsideSource::parse(current);
    // Any other parsed kind falls back to CSV.
    QRadioButton *initial = s.kind == OutsideSource::Kind::Sqlite ? m_sqlite
                            : s.kind == OutsideSource::Kind::Odbc ? m_odbc : m_csv;
    initial->setChecked(true);
    m_browse->setEnabled(initial != m_odbc);
    m_edit->setText(s.location);
}

void TfrOutsideSource::browse()
{
    // The file filter depends only on whether CSV is checked, so every other kind gets the SQLite
    // filter.
    const bool csv = m_csv->isChecked();
    const QString path = DialogService::getOpenFileName(
        this, QStringLiteral("Outside table"), QString(),
        csv ? QStringLiteral("CSV files (*.csv *.txt);;All files (*)")
            : QStringLiteral("SQLite databases (*.sqlite *.db *.sqlite3);;All files (*)"));
    // Cancelling the file dialog gives an empty path, and the typed text is left as it was.
    if (!path.isEmpty())
        m_edit->setText(path);
}

QString TfrOutsideSource::sourceText() const
{
    OutsideSource s;
    // The constructor always checks one button, so the exclusive group normally yields a real Kind
    // id.
    s.kind = OutsideSource::Kind(m_group->checkedId());
    s.location = m_edit->text().trimmed();
    // The location is trimmed before the validity check. An invalid source gives an empty string,
    // the same answer as a cancel.
    return s.isValid() ? s.toString() : QString();
}

QString TfrOutsideSource::choose(QWidget *parent, const QString &current)
{
    // The dialog lives on the stack, so its text must be read before choose returns.
    TfrOutsideSource dlg(current, parent);
    // Rejecting or closing the dialog returns empty, so the caller cannot tell a cancel from
    // unusable input.
    if (DialogService::exec(&dlg) != QDialog::Accepted)
        return QString();
    return dlg.sourceText();
}

} // namespace zvk
