#pragma once
// Keyboard layouts of the program.
//
// The workstation layouts are emulated inside the program: three layouts are "installed"
//   "00000409"  handle 0x04090409  Latin (keys type what they say)
//   "00000437"  handle 0x04370437  Georgian (standard Georgian QWERTY arrangement, Unicode)
//   "a0000c07"  handle 0x04990499  legacy Georgian (same arrangement, legacy-encoded letters)
// While a Georgian layout is active an application-wide event filter rewrites the text of
// key presses aimed at text inputs, so typed Latin keys arrive as Georgian letters.
//
// State read at start: the Georgian layout language = 1024 + ("KeybDrvLANGID" mod 256) from the
// program's settings (organisation "ORVEK Software Group", application "Orvek 2005"), 153 when
// the value is missing or not an integer; the Georgian layout handle is the installed layout
// with that language (none otherwise); the Latin handle is the US layout.

#include <QObject>
#include <QString>

class QSettings;

namespace zvk::keyboard {

enum class LayoutKind { Latin, Georgian, LegacyGeorgian };

/// The identifier buffer of the Georgian layout: at most 9 characters.
inline constexpr int kLayoutIdCapacity = 9;

class KeyboardLayouts : public QObject {
    Q_OBJECT
public:
    static KeyboardLayouts &instance();

    /// Start-of-program set-up: handles cleared, language read from the settings, handles
    /// looked up, buffer set to "a0000437".  settings null: the program's own QSettings store.
    void initialise(QSettings *settings = nullptr);

    quint16 geoLanguage() const { return m_geoLanguage; }
    quint32 latinHandle() const { return m_latinHandle; } ///< 0 = none
    quint32 geoHandle() const { return m_geoHandle; }     ///< 0 = none

    /// The Georgian layout identifier buffer.
    QString geoLayoutId() const { return m_geoLayoutId; }
    /// Replaces the buffer's whole content with the text (converted to the 8-bit code page).
    /// A text longer than 9 characters is rejected: the buffer gets the default "00000437"
    /// and false is returned.
    bool setGeoLayoutId(const QString &klid);

    /// Loads and activates a layout by identifier; unknown identifiers do nothing (false).
    bool activateById(const QString &klid);
    /// Activates an installed layout by handle; 0 or an unknown handle does nothing (false).
    bool activateHandle(quint32 handle);

    LayoutKind active() const { return m_active; }
    /// Short indicator text for the status bar: "EN", "KA", "KA-L".
    static QString indicatorText(LayoutKind kind);

    /// The letter a Latin key gives in a Georgian layout; the key text itself when unmapped.
    static QString mapText(const QString &text, LayoutKind kind);

    /// Installs the key filter on the application (once).
    void installKeyFilter();

    static QString languageLayoutId(quint16 language); ///< "00000437" style for tests and logs

signals:
    void activeChanged(zvk::keyboard::LayoutKind kind);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyboardLayouts();
    void setActive(LayoutKind kind);

    quint16 m_geoLanguage = 1177;
    quint32 m_latinHandle = 0;
    quint32 m_geoHandle = 0;
    QString m_geoLayoutId = QStringLiteral("a0000437");
    LayoutKind m_active = LayoutKind::Latin;
    bool m_filterInstalled = false;
};

/// Loads and activates "00000409".
void prSetLatinLayout();
/// Loads and activates "a0000c07" (typing legacy-encoded Georgian).
void prSetLegacyGeoLayout();
/// Loads and activates the layout named in the Georgian layout identifier buffer.
void prSetGeoLayout();

} // namespace zvk::keyboard
