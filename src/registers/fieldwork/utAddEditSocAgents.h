#pragma once
// TfrAddEditSocAgents: the editor of the local agent register.  Adding: the agent's code is
// typed twice; it must have a running contract and no local row yet, and the row takes the
// contract's REC_ID and name.  Editing: the code stays; "^^" copies the running contract's name
// over the local one (a differing local name is light red) and the district is chosen.

#include "FieldWorkLogic.h"
#include "utAddEditDataForm.h"

#include <QColor>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace Ui { class TfrAddEditSocAgents; }

namespace zvk {

class TDoubleMaskEdit;

class TfrAddEditSocAgents : public TfrAddEditDataForm {
    Q_OBJECT
public:
    explicit TfrAddEditSocAgents(QWidget *parent = nullptr);
    ~TfrAddEditSocAgents() override;

    /// The REC_ID to write: the running contract's (add) or the loaded row's (edit).
    int i_NEW_REC_ID = 0;

    TDoubleMaskEdit *dmeSACODE() const;
    QLineEdit *edSA_NAME_NEW() const;
    QLineEdit *edSA_NAME() const;
    QPushButton *btReplaceName() const;
    QComboBox *cbDistrict() const;

    /// Background of a name edit: light red when the names differ.
    static QColor mismatchColour() { return QColor(255, 112, 112); }
    QColor nameNewColour() const;

    /// The code check of the add mode (local row absent, running contract present).
    bool dmeSACODECheck(const QString &stValue, bool &MustReturn);
    void btReplaceNameClick();

protected:
    void PrepareData() override;
    bool prSaveData() override;
    void prClearInput() override;
    void showEvent(QShowEvent *event) override;

private:
    void setNames(const QString &localName, const QString &contractName);
    void setNameNewColour(const QColor &c);

    std::unique_ptr<Ui::TfrAddEditSocAgents> ui;
    /// The names as stored (the edits show them converted for display).
    QString m_nameNew;
    QString m_name;
};

} // namespace zvk
