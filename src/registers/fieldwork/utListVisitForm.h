#pragma once
// TfrListVisitForm: the register of senior social agents' visit forms
// ("სოციალური აგენტის ვიზიტის ფორმების სია").  Forms are listed, viewed and corrected by
// supervisors and deleted by privileged users; they are not added here, and there is no
// authorise command and no colouring.

#include "utListMonitoringisShedegi.h"

namespace zvk {

class TfrListVisitForm : public TfrListMonitoringisShedegi {
    Q_OBJECT
public:
    explicit TfrListVisitForm(QWidget *parent = nullptr)
        : TfrListMonitoringisShedegi(fieldwork::FieldFormKind::VisitForm, parent)
    {
    }
};

} // namespace zvk
