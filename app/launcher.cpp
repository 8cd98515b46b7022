#include "app/launcher.h"

#include "core/errors.h"
#include "core/interface_text.h"
#include "platform/widgets/error_box.h"
#include "ui/kit/application_icon.h"
#include "ui/kit/splash_screen.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace varonite {

namespace {

QString demangled_type_name(const std::type_info& type)
{
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString text = status == 0 && name ? QString::fromUtf8(name) : QString::fromUtf8(type.name());
    std::free(name);
    return text;
}

void collect(std::exception_ptr error, std::vector<StartupErrorLink>& chain, int depth)
{
    StartupErrorLink link;
    try {
        std::rethrow_exception(error);
    } catch (const VaroniteError& e) {
        link = {QString::fromLatin1(e.kind_name()), e.message(), true};
        // A cause nested inside comes first.
        if (depth < 16) {
            try {
                std::rethrow_if_nested(e);
            } catch (...) {
                collect(std::current_exception(), chain, depth + 1);
            }
        }
    } catch (const std::exception& e) {
        QString type_name = demangled_type_name(typeid(e));
        // An error thrown with its cause attached reads as the error it wraps.
        const QString nested_prefix = QStringLiteral("std::_Nested_exception<");
        if (type_name.startsWith(nested_prefix) && type_name.endsWith(QLatin1Char('>')))
            type_name = type_name.mid(nested_prefix.size(), type_name.size() - nested_prefix.size() - 1);
        link = {type_name, QString::fromUtf8(e.what())};
        if (depth < 16) {
            try {
                std::rethrow_if_nested(e);
            } catch (...) {
                collect(std::current_exception(), chain, depth + 1);
            }
        }
    } catch (...) {
        link = {QStringLiteral("UnknownError"), QStringLiteral("an error of unknown kind")};
    }
    chain.push_back(std::move(link));
}

QString failure_details(const StartupFailure& failure)
{
    QString text;
    for (size_t i = 0; i < failure.chain.size(); ++i) {
        if (i > 0) text += QStringLiteral("\nThe above error led to the following one:\n\n");
        text += failure.chain[i].type_name + QStringLiteral(": ") + failure.chain[i].message + QLatin1Char('\n');
    }
    return text;
}

bool write_log(const QString& path, const QString& details)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
    const QByteArray bytes = details.toUtf8();
    return file.write(bytes) == bytes.size() && file.flush();
}

void print_message(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

bool show_box(const QString& title, const QString& text)
{
    if (launcher_hooks().error_box) return launcher_hooks().error_box(title, text);
    return show_native_error_box(title, text);
}

// While the application object is being created: Qt ends the process on a display
// it cannot open; route that through the failure report instead of an abort.
QtMessageHandler g_previous_handler = nullptr;

void startup_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (g_previous_handler) g_previous_handler(type, context, message);
        else std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    const StartupFailure failure = display_failure(message);
    const QString log_path = QDir::current().filePath(QString::fromLatin1(STARTUP_ERROR_LOG_FILENAME));
    const bool written = write_log(log_path, failure_details(failure));
    // No box: the toolkit is half-built and has no display to show one on.
    print_message(startup_failure_message(failure, log_path, written));
    std::_Exit(1);
}

std::unique_ptr<QApplication> g_owned_application;

QApplication* existing_or_new_application(int& argc, char** argv)
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    g_previous_handler = qInstallMessageHandler(startup_message_handler);
    g_owned_application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(g_previous_handler);
    return g_owned_application.get();
}

std::unique_ptr<VaroniteSplashScreen> make_splash()
{
    if (launcher_hooks().make_splash) return launcher_hooks().make_splash();
    return std::make_unique<VaroniteSplashScreen>();
}

}  // namespace

LauncherHooks& launcher_hooks()
{
    static LauncherHooks hooks;
    return hooks;
}

void reset_launcher_hooks()
{
    launcher_hooks() = LauncherHooks{};
}

StartupFailure display_failure(const QString& toolkit_message)
{
    // The toolkit's own words (in English, whatever the language) go to the log as the
    // cause; the message says in the reader's language what failed.
    StartupFailure failure;
    failure.chain.push_back({QStringLiteral("QtFatalMsg"), toolkit_message});
    failure.chain.push_back(
        {QStringLiteral("RuntimeError"), QStringLiteral("The graphical interface could not open its display."), true});
    return failure;
}

StartupFailure describe_startup_error(std::exception_ptr error)
{
    StartupFailure failure;
    collect(std::move(error), failure.chain, 0);
    return failure;
}

QString startup_failure_message(const StartupFailure& failure, const QString& log_path, bool log_written)
{
    // The box speaks the reader's language: a program error's message is the window's
    // words, translated; the error's kind and any other error's text (a library's, in
    // English) are technical detail, kept in the log.
    const QString language = active_ui_language();
    const StartupErrorLink& error = failure.error();
    const QString why = error.program_error ? translate_text(error.message, language)
                                            : translate_text(QStringLiteral("An internal error stopped it."), language);
    const QString saved = log_written ? QStringLiteral("The technical detail was saved in:")
                                      : QStringLiteral("The technical detail could not be saved in:");
    return translate_text(QStringLiteral("Varonite could not start."), language) + QStringLiteral("\n\n") + why
           + QStringLiteral("\n\n") + translate_text(saved, language) + u'\n' + log_path;
}

bool _report_startup_failure(const StartupFailure& failure)
{
    const QString log_path = QDir::current().filePath(QString::fromLatin1(STARTUP_ERROR_LOG_FILENAME));
    const bool written = write_log(log_path, failure_details(failure));
    const QString message = startup_failure_message(failure, log_path, written);
    if (!show_box(QStringLiteral("Varonite"), message)) print_message(message);
    return written;
}

int run_application(int& argc, char** argv, const std::optional<QString>& update_feed_url)
{
    int code = 0;
    {
        std::unique_ptr<VaroniteSplashScreen> splash;
        try {
            QApplication* application = existing_or_new_application(argc, argv);
            configure_varonite_application(*application);
            splash = make_splash();
            splash->show_centered();
            splash->set_progress(8, QStringLiteral("Cargando componentes..."));
            code = main(application, splash.get(), update_feed_url);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (splash) splash->close();
            _report_startup_failure(describe_startup_error(error));
            code = 1;
        }
    }
    // An application object the launcher made goes after every window it showed.
    g_owned_application.reset();
    return code;
}

int main(QApplication* application, VaroniteSplashScreen* splash, const std::optional<QString>& update_feed_url)
{
    QApplication* app = application ? application : qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        static int argc = 1;
        static char name[] = "varonite";
        static char* argv[] = {name, nullptr};
        app = existing_or_new_application(argc, argv);
    }
    configure_varonite_application(*app);
    std::unique_ptr<VaroniteSplashScreen> own_splash;
    if (!splash) {
        own_splash = make_splash();
        own_splash->show_centered();
        splash = own_splash.get();
    }
    splash->set_progress(15, QStringLiteral("Cargando componentes..."));
    StartupProgress progress = [splash](double value, const QString& status) { splash->set_progress(value, status); };
    std::unique_ptr<VaroniteMainWindow> window =
        launcher_hooks().make_window ? launcher_hooks().make_window(progress, update_feed_url)
                                     : std::make_unique<VaroniteMainWindow>(progress, update_feed_url);
    splash->set_progress(100, QStringLiteral("Listo"));
    window->show();
    QCoreApplication::processEvents();
    splash->finish(window.get());
    window->start_startup_update_check();
    return launcher_hooks().exec ? launcher_hooks().exec() : QApplication::exec();
}

}  // namespace varonite
