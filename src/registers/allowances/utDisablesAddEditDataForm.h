#pragma once
// TfrDisablesAddEditDataForm: the editor of the disables register.  The user picks a form
// type, types the FID twice (the family must be registered and have no assignment), ticks
// the reasons (required for form type 1), picks the date and, for the fourth form type,
// types a comment.

#include "DisablesLogic.h"
#include "utAddEditDataForm.h"

#include <QList>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QLabel;

namespace Ui { class TfrDisablesAddEditDataForm; }

namespace zvk {

class TDoubleMaskEdit;

class TfrDisablesAddEditDataForm : public TfrAddEditDataForm {
    Q_OBJECT
public:
    explicit TfrDisablesAddEditDataForm(QWidget *parent = nullptr);
    ~TfrDisablesAddEditDataForm() override;

    // ---- controls --------------------------------------------------------------------------
    QGroupBox *rgFormTypes() const;
    QWidget *pnForm() const;
    TDoubleMaskEdit *dmeFID() const;
    QGroupBox *gbMizezi() const;
    QDateEdit *dtpDate() const;
    QLineEdit *edComment() const;
    QLabel *lbCommet() const;
    /// Reason check box n (0..8); its tag (the reason's REC_ID) is the property "tag".
    QCheckBox *reasonBox(int n) const { return m_reasons.value(n); }
    int formTypeCount() const;

    /// Index of the chosen form type, -1 when none.
    int selectedFormIndex() const;
    /// ID (REC_ID) of the chosen form type, -1 when none.
    int selectedFormId() const;
    /// Chooses a form type by index as the user's click does.
    void chooseFormIndex(int index);

    /// The date edit shows no date.
    bool isDateEmpty() const;
    void clearDate();

    /// The check of a confirmed FID: the family is registered and has no assignment.
    bool dmeFIDCheck(const QString &stValue, bool &MustReturn);
    void rgFormTypesClick();

protected:
    void PrepareData() override;
    bool prSaveData() override;
    void prClearInput() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    allowances::DisableEntry currentEntry() const;
    void focusFault(allowances::DisableFault f);

    std::unique_ptr<Ui::TfrDisablesAddEditDataForm> ui;
    QButtonGroup *m_forms;
    QList<QCheckBox *> m_reasons;
    ClientDataSet *cdsForms;
    ClientDataSet *cdsMizezi;
    ClientDataSet *cdsCheckFid;
};

} // namespace zvk
