#pragma once
// TfrOutsideSource: where the operator names the outside table to import: a CSV file, an
// SQLite database file, or an ODBC connection string.  It stands in for the platform's
// connection-string dialog; the answer is the source text of OutsideTable.h
// ("csv:<path>", "sqlite:<path>", "odbc:<connection string>").

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zvk {

class TfrOutsideSource : public QDialog {
    Q_OBJECT
public:
    explicit TfrOutsideSource(const QString &current, QWidget *parent = nullptr);

    /// The chosen source text (empty when nothing usable was typed).
    QString sourceText() const;

    QRadioButton *rbCsv() const { return m_csv; }
    QRadioButton *rbSqlite() const { return m_sqlite; }
    QRadioButton *rbOdbc() const { return m_odbc; }
    QLineEdit *edSource() const { return m_edit; }
    QPushButton *btBrowse() const { return m_browse; }
    QPushButton *btOk() const { return m_ok; }

    /// Shows the dialog; the chosen source text, or empty when cancelled.
    static QString choose(QWidget *parent, const QString &current);

private:
    void browse();
    QButtonGroup *m_group;
    QRadioButton *m_csv, *m_sqlite, *m_odbc;
    QLineEdit *m_edit;
    QPushButton *m_browse, *m_ok;
};

} // namespace zvk
