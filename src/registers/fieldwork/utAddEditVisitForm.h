#pragma once
// TfrAddEditVisitForm: the editor of a senior social agent's visit form.  It works as the monitoring-result editor without reason and comment; the receiving member must belong to the family and the head of department is typed.  Forms are corrected here, not added.

#include "utAddEditMonitoringisShedegi.h"

namespace zvk {

class TfrAddEditVisitForm : public TfrAddEditMonitoringisShedegi {
    Q_OBJECT
public:
    explicit TfrAddEditVisitForm(QWidget *parent = nullptr)
        : TfrAddEditMonitoringisShedegi(fieldwork::FieldFormKind::VisitForm, parent)
    {
    }
};

} // namespace zvk
