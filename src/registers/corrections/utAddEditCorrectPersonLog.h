#pragma once
// TfrAddEditCorrectPersonLog: a request to correct the personal data of one member of a
// declared family.  The FID (typed twice) must have a declaration; the chosen member's data
// from the declaration is shown as the old data; the new private number (typed twice) is
// confirmed by the civil registry against the new birth date, must not belong to anybody
// else of the declarations, and brings the new names and sex.  Requests are only added and
// viewed.
//
// A failed registry look-up clears the new names and sex, and the save refuses while they
// are empty, so that a number is never stored beside another person's names.  The save also
// refuses when the family, the member, the number or the new birth date changed after the
// registry confirmed them: the check has to be made again for what is stored.  A refused
// save keeps the input and shows the reason.

#include "CorrectionsLogic.h"
#include "utAddEditDataForm.h"

#include <QDate>

#include <memory>
#include <optional>

namespace Ui { class TfrAddEditCorrectPersonLog; }

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace zvk {

class TDoubleMaskEdit;

class TfrAddEditCorrectPersonLog : public TfrAddEditDataForm {
    Q_OBJECT
public:
    explicit TfrAddEditCorrectPersonLog(QWidget *parent = nullptr);
    ~TfrAddEditCorrectPersonLog() override;

    /// REC_ID of the declaration found for the FID (0 until found).
    int iDeclRecId = 0;

    TDoubleMaskEdit *dmeFID() const;
    QComboBox *cbItemNo() const;
    QLineEdit *edOldPid() const;
    QDateEdit *edOldBirthDate() const;
    QLineEdit *edOldFirstName() const;
    QLineEdit *edOldLastName() const;
    QComboBox *cbOldSex() const;
    QDateEdit *edBirthDate() const;
    TDoubleMaskEdit *dmePID() const;
    QLineEdit *edFirstName() const;
    QLineEdit *edLastName() const;
    QComboBox *cbSex() const;
    QLineEdit *edDocNo() const;
    QLineEdit *edComment() const;

    /// The FID check (both entries agree): the family must have a declaration.
    bool dmeFIDCheck(const QString &fid, bool &mustReturn);
    /// Leaving the confirmed FID: the member numbers of its declaration.
    void dmeFIDExit();
    /// Leaving the member number: the member's data from the declaration.
    void cbItemNoExit();
    /// The new private number's check against the civil registry and the declarations.
    bool dmePIDCheck(const QString &pid, bool &mustReturn);

    /// The request as typed.
    corrections::PersonCorrection request() const;

protected:
    void PrepareData() override;
    bool prSaveData() override;
    void prClearInput() override;

private:
    void clearNewPerson();

    /// What the last successful registry check was made for.
    struct Confirmed {
        QString fid;
        int itemNo = 0;
        QString pid;
        QDate birthDate;
    };
    std::optional<Confirmed> m_confirmed;
    std::unique_ptr<Ui::TfrAddEditCorrectPersonLog> ui;
    ClientDataSet *cdsCheckDecl;
    ClientDataSet *cdsGetDeclPerson;
    ClientDataSet *cdsGetFamilyDatyaPerson;
};

/// A date edit that can be empty: its minimum date stands for "no date" and shows blank.
void prepareOptionalDate(QDateEdit *edit);
void setOptionalDate(QDateEdit *edit, const QDate &date);
QDate optionalDate(const QDateEdit *edit);

} // namespace zvk
