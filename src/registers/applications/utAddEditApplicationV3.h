#pragma once
// TfrAddEditApplicationV3: the editor of one application V3 and its family members.  The FID
// typed twice is checked on the server (which kinds of application it allows), the applicant
// typed twice is checked against the civil registry, postal codes fill the address lists, and
// OK saves the application with all its members in one server batch.
//
// The archive viewer (TfrAddEditApplicationV3Arc) is this editor in its archive form: other
// tables, a status label, a member status column, no member changes, nothing saved.

#include "ApplicationV3Logic.h"
#include "utAddEditDataForm.h"

#include <memory>

namespace Ui { class ApplicationV3Client; }

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTableView;

namespace zvk {

class TDoubleMaskEdit;

class TfrAddEditApplicationV3 : public TfrAddEditDataForm {
    Q_OBJECT
public:
    explicit TfrAddEditApplicationV3(QWidget *parent = nullptr);
    ~TfrAddEditApplicationV3() override;

    // ---- controls (object names as designed) ------------------------------------------------
    TDoubleMaskEdit *dmeFID() const;
    TDoubleMaskEdit *dmePID() const;
    QLineEdit *edOpDate() const;
    QGroupBox *rgAppType() const;
    QAbstractButton *appTypeButton(int index) const;
    QDateEdit *edBirthDate() const;
    QLineEdit *edFirstName() const;
    QLineEdit *edLastName() const;
    QGroupBox *rgFamilyMember() const;
    QAbstractButton *familyMemberButton(int index) const;
    QLineEdit *edContaqtPhone() const;
    QLineEdit *edZipCode() const;
    QComboBox *edCity() const;
    QComboBox *edGovernment() const;
    QComboBox *edRegion() const;
    QComboBox *edVillage() const;
    QComboBox *edAddress() const;
    QCheckBox *cbCommunication(int n) const;  ///< 1..6
    QCheckBox *cbMizezi(int n) const;         ///< 1..7
    QLineEdit *edCommunicationComment() const;
    QLineEdit *edMizeziComment() const;
    QGroupBox *gbMizezi() const;
    QTableView *JvDBUltimGrid1() const;
    QPushButton *btAdd() const;
    QPushButton *btEdit() const;
    QPushButton *btDelete() const;
    QLabel *lbState() const;
    QWidget *control(const QString &objectName) const;

    /// rgAppType's index (-1 none) and rgFamilyMember's index (-1 none).
    int appType() const;
    void setAppType(int index);
    int familyMemberAnswer() const;
    void setFamilyMemberAnswer(int index);

    const applications::FamilyMemberList &members() const { return m_members; }
    int iDist = 0;

    /// The record as the controls hold it now.
    applications::ApplicationV3Record record() const;

    // ---- handlers (public so that tests drive them as the controls do) -----------------------
    bool dmeFIDCheck(const QString &stValue, bool &MustReturn);
    bool dmePIDCheck(const QString &stValue, bool &MustReturn);
    void rgFamilyMemberExit();
    void rgAppTypeExit();
    void edZipCodeExit();
    void edRegionExit();
    void edOpDateExit();
    void btAddClick();
    void btEditClick();
    void btDeleteClick();
    /// Selects member row `row` in the grid.
    void selectMember(int row);

protected:
    /// The archive viewer's form of the editor.
    TfrAddEditApplicationV3(bool archive, QWidget *parent);

    bool prSaveData() override;
    void PrepareData() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

    /// Enables the member buttons from the current member row.
    void prRefreshMemberButtons();
    void refreshMemberGrid();
    int currentMemberRow() const;

    bool m_archive = false;
    std::unique_ptr<Ui::ApplicationV3Client> ui;
    applications::FamilyMemberList m_members;
    QStandardItemModel *mdFamilyMembers;
    QButtonGroup *m_appTypeGroup;
    QButtonGroup *m_familyGroup;
    ClientDataSet *cdsGetFamilyMembers;
    ClientDataSet *cdsCheck;
    ClientDataSet *cdsEditedState; ///< the state of the edited application, read again before saving

private:
    void setup();
    applications::FamilyMember applicantAsMember() const;
    void fillZipCombo(QComboBox *combo, const QString &table, const QString &column);
    /// The postal code and administrative unit the village list is filled for.
    QString villageKey() const;
    bool opDateInRange(const QDate &d) const;
    QDate opDate(bool *ok) const;
    void focusControl(const QString &name);

    bool m_typeLoaded = false; ///< the type comes from the opened record (edit, view)
    QString m_zipListed;       ///< the postal code the address lists were last filled for (or loaded with)
    QString m_villageListed;   ///< villageKey() of the last village list (or of the loaded record)
};

} // namespace zvk
