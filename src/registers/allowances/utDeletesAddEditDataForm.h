#pragma once
// TfrDeletesAddEditDataForm: the editor of the register of declarations to delete.  The user
// types the FID twice (the family needs an archived declaration, no pending request and no
// moratorium; a declaration of another district asks first), the private number of the
// family's authorised person twice (a member of an archived declaration of that family), picks
// one of the thirteen reasons and, for the other reason, types a comment.

#include "DeletesLogic.h"
#include "utAddEditDataForm.h"

#include <QList>
#include <memory>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace Ui { class TfrDeletesAddEditDataForm; }

namespace zvk {

class TDoubleMaskEdit;

class TfrDeletesAddEditDataForm : public TfrAddEditDataForm {
    Q_OBJECT
public:
    explicit TfrDeletesAddEditDataForm(QWidget *parent = nullptr);
    ~TfrDeletesAddEditDataForm() override;

    // ---- controls --------------------------------------------------------------------------
    QWidget *pnForm() const;
    TDoubleMaskEdit *dmeFID() const;
    TDoubleMaskEdit *dmePID() const;
    QGroupBox *rgMizezi() const;
    QRadioButton *reasonButton(int index) const { return m_reasonButtons.value(index); }
    QLineEdit *edComment() const;
    QLabel *lbCommet() const;

    /// Index of the chosen reason, -1 when none.
    int reasonIndex() const;
    /// Chooses a reason as the user's click does (-1 clears the choice).
    void chooseReason(int index);

    /// The checks of the confirmed FID and private number.
    bool dmeFIDCheck(const QString &stValue, bool &MustReturn);
    bool dmePIDCheck(const QString &stValue, bool &MustReturn);
    void rgMizeziClick();

protected:
    void PrepareData() override;
    bool prSaveData() override;
    void prClearInput() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    allowances::DeleteEntry currentEntry() const;
    void focusFault(allowances::DeleteFault f);
    bool runFidChecks(const QString &fid);

    std::unique_ptr<Ui::TfrDeletesAddEditDataForm> ui;
    QButtonGroup *m_reasons;
    QList<QRadioButton *> m_reasonButtons;
    ClientDataSet *cdsInsertData;
    ClientDataSet *cdsCheckFid;
    /// The family the authorised person's private number was checked against (or loaded with).
    QString m_pidFid;
};

} // namespace zvk
