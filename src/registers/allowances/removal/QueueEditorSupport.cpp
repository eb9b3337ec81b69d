/*
 * Implements the queue editors' FID check and the Georgian comment edit. checkQueueFid runs two
 * look-ups on the caller's dataset: whether the family exists in the queue's source, then whether
 * another pending entry already holds it. It stops at the first refusal.
 */
#include "QueueEditorSupport.h"

#include "ClientDataSet.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "GeoText.h"
#include "KeyboardLayout.h"

#include <QEvent>

#include <QLineEdit>

namespace zvk {

using namespace removal;

bool checkQueueFid(QWidget *owner, ClientDataSet &cds, const QueueDef &q, TDoubleMaskEdit *dme, const QString &fid,
                   int recId)
{
    try {
        // Closing first lets the caller's dataset be reused; it is closed again after each
        // look-up, so no result stays open.
        cds.Close();
        cds.setCommandText(q.sourceCheckSQL);
        cds.ParamByName(QStringLiteral("FID")).setAsString(fid.trimmed());
        cds.Open();
        const bool exists = !cds.isEmpty();
        cds.Close();
        if (!exists) {
            DialogService::showMessage(owner, msg::FamilyNotFound);
            dme->clear();
            return false;
        }
        cds.setCommandText(q.pendingSQL);
        cds.ParamByName(QStringLiteral("FID")).setAsString(fid.trimmed());
        // The pending query excludes this REC_ID, so an edited entry does not count against
        // itself; -1 matches no row when adding.
        cds.ParamByName(QStringLiteral("REC_ID")).setAsInteger(recId);
        cds.Open();
        const bool pending = !cds.isEmpty();
        cds.Close();
        if (pending) {
            DialogService::showMessage(owner, msg::EntryExists);
            dme->clear();
            return false;
        }
    } catch (const std::exception &e) {
        // The dataset is also closed when a server error ends a look-up.
        cds.Close();
        DialogService::showError(owner, e);
        return false;
    }
    return true;
}

namespace {
// Georgian keys while the comment has the focus, Latin ones again when it leaves.
class GeorgianKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            keyboard::prSetLegacyGeoLayout();
        else if (event->type() == QEvent::FocusOut)
            keyboard::prSetLatinLayout();
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void setupGeorgianComment(QLineEdit *edit)
{
    // The filter is parented to the edit, so it is deleted along with it.
    edit->installEventFilter(new GeorgianKeys(edit));
    // textEdited fires only for typing and not for setText, so the rewrite below does not trigger
    // itself again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString shown = fnGeoToUnicode(text);
        if (shown != text) {
            // setText moves the cursor to the end; the saved position puts it back where the user
            // was typing.
            const int pos = edit->cursorPosition();
            edit->setText(shown);
            edit->setCursorPosition(pos);
        }
    });
}

} // namespace zvk
