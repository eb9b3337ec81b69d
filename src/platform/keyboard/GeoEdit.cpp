/*
 * A line edit that installs the shared key filter when built and switches the shared active layout
 * on focus changes.
 */
#include "GeoEdit.h"

#include "KeyboardLayout.h"

namespace zvk::keyboard {

TGeoEdit::TGeoEdit(QWidget *parent)
    : QLineEdit(parent)
{
    KeyboardLayouts::instance().installKeyFilter();
}

void TGeoEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // When no Georgian handle was found, geoHandle() is 0 and activateHandle does nothing.
    if (fChangeGeo) {
        auto &k = KeyboardLayouts::instance();
        k.activateHandle(k.geoHandle());
    }
}

void TGeoEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    auto &k = KeyboardLayouts::instance();
    k.activateHandle(k.latinHandle());
}

} // namespace zvk::keyboard
