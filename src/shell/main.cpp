// zvk-client: the desktop workstation client.
//   zvk-client [--server URL] [--config FILE]

#include "DateEntry.h"
#include "DialogService.h"
#include "KeyboardLayout.h"
#include "Startup.h"
#include "utClientMain.h"

#include "AppConfig.h"
#include "ServerConnection.h"
#include "WebServices.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>

static void mapGeorgianFonts()
{
    // The legacy Georgian fonts of the workstation are drawn with an installed font that has
    // the Georgian alphabet; legacy-encoded texts are converted to Unicode before display.
    QFont::insertSubstitutions(QStringLiteral("Courier New Ge"),
                               {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Georgian"),
                                QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Sylfaen"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans Georgian")});
}

int main(int argc, char *argv[])
{
    // A fontconfig file with the same mapping, for toolkits outside Qt's substitution.
    // Beside the program in a build tree, under share/zvk-client when installed.
    if (qEnvironmentVariableIsEmpty("FONTCONFIG_FILE")) {
        const QString dir = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
        for (const QString &conf : {dir + QStringLiteral("/fonts/zvk-fonts.conf"),
                                    dir + QStringLiteral("/../share/zvk-client/fonts/zvk-fonts.conf")}) {
            if (QFileInfo::exists(conf)) {
                qputenv("FONTCONFIG_FILE", conf.toLocal8Bit());
                break;
            }
        }
    }
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ORVEK Software Group"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvek 2005"));
    // The application's title "Zvk დამატება" reaches the task bar through the desktop entry
    // (zvk-client.desktop).  It is not set as Qt's display name: X11 and Wayland append that
    // to every window's caption ("... — Zvk დამატება"), and the main window's caption and
    // the dialogs' captions are to read exactly as the program sets them.
    QGuiApplication::setDesktopFileName(QStringLiteral("zvk-client"));
    mapGeorgianFonts();

    const zvk::shell::StartOptions options = zvk::shell::parseArguments(QCoreApplication::arguments());
    if (!options.error.isEmpty()) {
        zvk::DialogService::error(nullptr, options.error);
        return 2;
    }

    auto &kb = zvk::keyboard::KeyboardLayouts::instance();
    kb.initialise();
    kb.installKeyFilter();
    zvk::TDateEntry::install();

    TfrClientMain w(options);
    if (!w.FormCreate())
        return 1;
    // The web services read their addresses and account from the same configuration file
    // as the rest of the program (it may live in the user's configuration folder).
    zvk::services::ServiceSettings::setCurrent(zvk::services::ServiceSettings::load(
        zvk::AppConfig::current().path(), QProcessEnvironment::systemEnvironment(),
        zvk::ServerConnection::instance().baseUrl()));
    zvk::services::registerWebServices();
    return app.exec();
}
