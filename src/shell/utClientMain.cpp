/*
 * Builds the main window and runs the program's start-up. The constructor lays out the status bar
 * (two fixed-width panels and a keyboard-layout label that follows the layout singleton's
 * activeChanged signal), registers the window with AppContext and fills the menu bar from the
 * command catalogue. Each catalogue command becomes a QAction stored by its action name, and
 * triggering it goes through executeCommand. executeCommand checks the enabled state and rights,
 * then calls the window factory registered under the same name. FormCreate is called after
 * construction and runs configuration, server address, reachability, version gate, login, rights,
 * caption and maximise in that order; it returns false whenever the program must end.
 */
#include "utClientMain.h"
#include "ui_utClientMain.h"

#include "AppConfig.h"
#include "Relogin.h"
#include "AppContext.h"
#include "ClientDataSet.h"
#include "Commands.h"
#include "DialogService.h"
#include "Helpers.h"
#include "KeyboardLayout.h"
#include "ServerConnection.h"
#include "Session.h"
#include "utLoginPrompt.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QScreen>
#include <QToolTip>

using namespace zvk;
using namespace zvk::shell;

TfrClientMain::TfrClientMain(const StartOptions &options, QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TfrClientMain>())
    , m_options(options)
{
    // setupUi has to run first: ui->mdiMain, ui->sbMain and the menu bar used below exist only
    // after it.
    ui->setupUi(this);
    setCentralWidget(ui->mdiMain);
    setFont(QFont(QStringLiteral("Courier New Ge")));
    // Exactly two panels, indices 0 and 1, named sbMainPanel0 and sbMainPanel1; statusPanel and
    // AppContext::setMainWindow both assume this count.
    for (int i = 0; i < 2; ++i) {
        m_panels[i] = new QLabel(ui->sbMain);
        m_panels[i]->setObjectName(QStringLiteral("sbMainPanel%1").arg(i));
        m_panels[i]->setFixedWidth(250);
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
        ui->sbMain->addWidget(m_panels[i]);
    }
    m_layoutIndicator = new QLabel(ui->sbMain);
    m_layoutIndicator->setObjectName(QStringLiteral("lbKeyboardLayout"));
    m_layoutIndicator->setToolTip(QStringLiteral("Keyboard layout"));
    auto &kb = keyboard::KeyboardLayouts::instance();
    m_layoutIndicator->setText(keyboard::KeyboardLayouts::indicatorText(kb.active()));
    // The label is the connection's context object, so the connection ends when the label is
    // destroyed and the lambda never touches a deleted label.
    connect(&kb, &keyboard::KeyboardLayouts::activeChanged, m_layoutIndicator,
            [this](keyboard::LayoutKind k) { m_layoutIndicator->setText(keyboard::KeyboardLayouts::indicatorText(k)); });
    // As a permanent widget it sits at the right end of the bar, and temporary status messages do
    // not cover it.
    ui->sbMain->addPermanentWidget(m_layoutIndicator);
    // The destructor undoes this registration, but only while AppContext still points at this
    // window.
    AppContext::setMainWindow(this, ui->mdiMain, ui->sbMain, m_panels[0], m_panels[1]);
    buildMenu();
}

TfrClientMain::~TfrClientMain()
{
    // If another main window registered itself later, its registration is left in place.
    if (AppContext::mainWindow() == this)
        AppContext::clear();
}

// QHash::value gives nullptr for an unknown name without inserting it, so both lookups are
// read-only and callers must check for null.
QAction *TfrClientMain::action(const QString &name) const { return m_actions.value(name); }
QMenu *TfrClientMain::menuOfAction(const QString &name) const { return m_actionMenus.value(name); }
QMdiArea *TfrClientMain::mdiArea() const { return ui->mdiMain; }
// Any index other than 0 or 1 gives nullptr instead of reading outside the array.
QLabel *TfrClientMain::statusPanel(int index) const { return index >= 0 && index < 2 ? m_panels[index] : nullptr; }

void TfrClientMain::buildMenu()
{
    const auto &factories = windowFactories();
    QMenu *menu = nullptr;
    // Catalogue order is menu order: a Menu entry opens a new top-level menu, and the separators
    // and commands after it go into that menu until the next Menu entry.
    for (const Cmd &c : commandCatalogue()) {
        switch (c.kind) {
        case Cmd::Menu:
            menu = ui->ActionMainMenuBar1->addMenu(QString::fromUtf16(c.caption));
            break;
        case Cmd::Separator:
            // A separator that comes before any Menu entry is dropped.
            if (menu)
                menu->addSeparator();
            break;
        // Every other kind becomes an action; Disabled differs only in that the action starts
        // disabled, and Exit is recognised later by executeCommand.
        default: {
            const QString name = QString::fromLatin1(c.action);
            const QString caption = QString::fromUtf16(c.caption);
            auto *act = new QAction(caption, this);
            act->setObjectName(name);
            // applyTagRights later reads the "tag" property (tag 1 is rights-gated).
            act->setProperty("category", QString::fromUtf16(c.category));
            act->setProperty("tag", c.tag);
            act->setIconText(plainCaption(caption));
            if (c.windowClass) {
                act->setProperty("windowClass", QString::fromLatin1(c.windowClass));
                // A command that names a window class but has no registered factory stays enabled;
                // when triggered, executeCommand shows this tip (for example "X: not available
                // yet") in status panel 1.
                if (!factories.contains(name))
                    act->setStatusTip(QStringLiteral("%1: not available yet").arg(QString::fromLatin1(c.windowClass)));
            }
            if (c.kind == Cmd::Disabled)
                act->setEnabled(false);
            // The name is captured by value, so menu clicks and direct executeCommand calls take
            // the same path and the same checks.
            connect(act, &QAction::triggered, this, [this, name] { executeCommand(name); });
            // An action that comes before any Menu entry is still registered; menuOfAction then
            // returns nullptr for it.
            if (menu)
                menu->addAction(act);
            m_actions.insert(name, act);
            m_actionMenus.insert(name, menu);
        }
        }
    }
    // The design's initial states before the rights are applied.
    if (QAction *a = action(QStringLiteral("acFIDUtils")))
        a->setEnabled(false);
    if (QAction *a = action(QStringLiteral("acCalculateScores")))
        a->setVisible(false);
}

// Returns nullptr for an unknown name, for a name missing from the catalogue, and for a disabled
// action. A disabled command cannot be run from code either.
QWidget *TfrClientMain::executeCommand(const QString &actionName)
{
    QAction *act = action(actionName);
    const Cmd *cmd = findCommand(actionName);
    if (!act || !cmd || !act->isEnabled())
        return nullptr;
    // Exit closes the window without consulting the factories.
    if (cmd->kind == Cmd::Exit) {
        close();
        return nullptr;
    }
    const TSessionInfo &s = session();
    // Rights checks that apply even when the action is enabled: acFIDUtils needs a power user, and
    // acMonitorsForGen needs the user's permission.
    if (actionName == QLatin1String("acFIDUtils") && !fnIsPowerUser())
        return nullptr;
    if (actionName == QLatin1String("acMonitorsForGen") && !canOpenMonitorsForGen(s.USER_ID))
        return nullptr;
    const auto &factories = windowFactories();
    const auto it = factories.constFind(actionName);
    // No factory: the action's status tip goes to panel 1 and nothing opens.
    if (it == factories.constEnd()) {
        AppContext::setStatusText(1, act->statusTip());
        return nullptr;
    }
    // A factory's exception is shown as an error box rather than escaping from the triggered slot.
    try {
        return (*it)(this);
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
        return nullptr;
    }
}

// The qualified name is needed: unqualified, prLOG would resolve to this member and call itself.
void TfrClientMain::prLOG(const QString &stActionCode, const QString &stDescrip)
{
    zvk::prLOG(stActionCode, stDescrip);
}

// Always returns false, so FormCreate can end with `return terminateWith(...)` after the reason is
// shown; `error` chooses an error box over an information box.
bool TfrClientMain::terminateWith(const QString &message, bool error)
{
    if (error)
        DialogService::error(this, message);
    else
        DialogService::information(this, message);
    return false;
}

// The tooltip font and the QMenu class font are process-wide and affect every tooltip and menu,
// not only this window's.
void TfrClientMain::setFonts()
{
    QToolTip::setFont(QFont(QStringLiteral("Courier New Ge"), 10));
    QApplication::setFont(QFont(QStringLiteral("Courier New Ge")), "QMenu");
    QFont barFont(QStringLiteral("Sylfaen"), 10);
    barFont.setBold(true);
    ui->ActionMainMenuBar1->setFont(barFont);
    QPalette pal = ui->ActionMainMenuBar1->palette();
    // Both roles are set because styles draw menu-bar text with either ButtonText or WindowText.
    pal.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    pal.setColor(QPalette::WindowText, QColor(0, 0, 128));
    ui->ActionMainMenuBar1->setPalette(pal);
}

// Only actions whose tag is 1 are touched. All of them get the same result from hasTagOneRights
// and are shown or hidden as well as enabled or disabled.
void TfrClientMain::applyTagRights()
{
    const TSessionInfo &s = session();
    const bool allowed = hasTagOneRights(s.USER_ID, s.GROUP_ID);
    for (QAction *a : std::as_const(m_actions))
        if (a->property("tag").toInt() == 1) {
            a->setEnabled(allowed);
            a->setVisible(allowed);
        }
}

// If the action is absent, the right is simply not applied.
void TfrClientMain::applyRevenueRight()
{
    const TSessionInfo &s = session();
    if (QAction *a = action(QStringLiteral("acReportFromRevenue")))
        a->setEnabled(canUseRevenueReport(s.USER_ID, s.GROUP_ID));
}

bool TfrClientMain::FormCreate()
{
    // 1. Connection: the server address of this run.
    m_configPath = m_options.configPath.isEmpty() ? AppConfig::defaultPath() : m_options.configPath;
    // The configuration is loaded from the chosen path and made current before anything reads it.
    // The --server option, when given, overrides the file's server address.
    const AppConfig config(m_configPath);
    AppConfig::setCurrent(config);
    ServerConnection &conn = ServerConnection::instance();
    conn.setBaseUrl(m_options.serverUrl.isEmpty() ? config.serverUrl() : QUrl(m_options.serverUrl));
    conn.client().setTimeout(config.callTimeoutMs());
    conn.client().setLongTimeout(config.longCallTimeoutMs());

    // 2. Configuration: user name and Georgian keyboard layout.
    sessionForUpdate().USER_NAME = config.userName();
    auto &kb = keyboard::KeyboardLayouts::instance();
    // A refused layout id only produces a warning, and start-up goes on with the layout the
    // singleton keeps.
    if (!kb.setGeoLayoutId(config.keyLayout()))
        DialogService::warning(this, QStringLiteral("KEY_LAYOUT \"%1\" of %2 is longer than %3 characters: "
                                                    "the Georgian keyboard layout %4 is used instead.")
                                         .arg(config.keyLayout(), QDir::toNativeSeparators(m_configPath))
                                         .arg(keyboard::kLayoutIdCapacity)
                                         .arg(kb.geoLayoutId()));

    // 3. Reachability.  An address that is no http:// or https:// address (a scheme left out,
    // "10.0.0.5:211") could never answer: say which setting is at fault instead.
    const QUrl serverUrl = conn.baseUrl();
    const QString scheme = serverUrl.scheme().toLower();
    if (!serverUrl.isValid() || serverUrl.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return terminateWith(QStringLiteral("The application server's address \"%1\" is not an http:// or https:// "
                                            "address (SERVER_URL of %2, ZVK_SERVER_URL or --server).")
                                 .arg(serverUrl.toString(), QDir::toNativeSeparators(m_configPath)),
                             true);
    {
        // The wait indicator lives only in this block, so it is gone before any message box
        // appears.
        WaitIndicator wait;
        if (!conn.client().isReachable())
            return terminateWith(QStringLiteral("Cannot Connect Server!!!"));
    }

    // Any exception thrown during the version gate or login is shown as an error box and ends
    // start-up with false.
    try {
        // 4. Version gate.
        QString serverVersion;
        {
            // If the version result is empty, serverVersion stays empty and is still passed to
            // serverVersionIsNewer.
            ClientDataSet cdsExec(QStringLiteral("dspExec"));
            cdsExec.setResultSet(conn.client().version());
            if (!cdsExec.isEmpty())
                serverVersion = fnVarToStr(cdsExec.FindField(QStringLiteral("VALS")).value());
            cdsExec.Close();
        }
        if (serverVersionIsNewer(serverVersion))
            return terminateWith(QStringLiteral("Update Version!!!"));

        // 5. Formats: '.' decimals; dates are shown dd/MM/yyyy by the data layer.
        QLocale::setDefault(QLocale::c());

        // 6. Fonts.
        setFonts();

        // 7. Login.
        {
            TfrLoginPrompt prompt(this);
            prompt.setUserName(session().USER_NAME);
            // A cancelled login ends start-up with false and shows no message.
            if (DialogService::exec(&prompt) != QDialog::Accepted)
                return false;
        }
        // From now on a call refused for an unknown session asks for the password again.
        installRelogin(conn.client(), this);

        // 8. Last login: the server records it at the login itself.
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
        return false;
    }

    // 9. Rights of the tag-1 commands.
    applyTagRights();
    // 10. The user name as the user table spells it.
    AppConfig(m_configPath).setUserName(session().USER_NAME);
    // 11. Caption.
    setWindowTitle(mainCaption(session().USER_FULL_NAME));
    // 12. Maximise (the available screen first, for desktops without a window manager).
    if (QScreen *scr = screen())
        setGeometry(scr->availableGeometry());
    showMaximized();
    // 13. Derived session flags.
    sessionForUpdate().computeDerivedFlags();
    // 14. Revenue report right.
    applyRevenueRight();
    return true;
}
