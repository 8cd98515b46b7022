#include "ui/panels/update_notifier.h"

#include "core/errors.h"
#include "core/interface_text.h"
#include "platform/browser.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include <mutex>

namespace varonite {

namespace {

const char* const TITLE = "Varonite";

struct TextRow {
    const char* key;
    const char* spanish;
    const char* english;
};

// "{host}" is the download host, filled in when the text is used.
constexpr TextRow TEXTS[] = {
    {"available", "Hay una nueva versión de Varonite: {latest}.\nTiene instalada la {current}.",
     "A new version of Varonite is available: {latest}.\nYou have {current} installed."},
    {"available_detail",
     "Descargue el instalador desde {host} y ejecútelo: se instala sobre la versión actual y conserva sus proyectos.",
     "Download the installer from {host} and run it: it installs over the current version and keeps your projects."},
    {"required", "Su versión de Varonite ({current}) ya no es compatible con el servidor.",
     "Your version of Varonite ({current}) is no longer supported by the server."},
    {"required_detail", "Instale la versión {latest} desde {host}. Sus proyectos no se modifican.",
     "Install version {latest} from {host}. Your projects are left untouched."},
    {"required_no_release", "Descargue la versión actual desde {host}. Sus proyectos no se modifican.",
     "Download the current version from {host}. Your projects are left untouched."},
    {"up_to_date", "Varonite {current} está actualizado.", "Varonite {current} is up to date."},
    {"failed", "No se pudo comprobar si hay actualizaciones. Revise su conexión a internet e inténtelo más tarde.",
     "Varonite could not check for updates. Check your internet connection and try again later."},
    {"download", "Descargar", "Download"},
    {"later", "Más tarde", "Later"},
    {"skip", "Omitir esta versión", "Skip this version"},
    {"close", "Cerrar", "Close"},
};

}  // namespace

// Shared with the worker thread: the worker reports only while the notifier lives.
struct UpdateNotifier::WorkerLink {
    std::mutex mutex;
    UpdateNotifier* notifier = nullptr;
};

UpdateNotifier::UpdateNotifier(QWidget* parent, QString url, std::optional<UpdateSettings> update_settings,
                               FetchFunction fetch, OpenUrlFunction open_url, QString current_version)
    : QObject(parent),
      feed_url(std::move(url)),
      settings(update_settings ? std::move(*update_settings) : UpdateSettings()),
      _parent_widget(parent),
      _fetch(fetch ? std::move(fetch) : FetchFunction([](const QString& address) { return fetch_feed(address); })),
      _open_url(open_url ? std::move(open_url) : OpenUrlFunction([](const QUrl& page) { open_in_browser(page); })),
      _current_version(std::move(current_version)),
      _present(&UpdateNotifier::present_with_message_box),
      _link(std::make_shared<WorkerLink>())
{
    qRegisterMetaType<UpdateCheckResult>();
    _link->notifier = this;
    connect(this, &UpdateNotifier::_feed_ready, this, &UpdateNotifier::_handle_result, Qt::AutoConnection);
}

UpdateNotifier::~UpdateNotifier()
{
    std::lock_guard lock(_link->mutex);
    _link->notifier = nullptr;
}

bool UpdateNotifier::check(bool manual)
{
    if (_running) return false;
    _running = true;
    // The worker reads only these copies, never the notifier's fields.
    QThread* worker = QThread::create([link = _link, fetch = _fetch, url = feed_url, manual] {
        UpdateCheckResult result;
        try {
            result.feed = fetch(url);
        } catch (const UpdateCheckError& error) {
            result.error = error.message();
        } catch (const VaroniteError& error) {
            result.error = error.message();
        } catch (const std::exception& error) {
            result.error = QString::fromLocal8Bit(error.what());
        } catch (...) {
            result.error = QStringLiteral("unknown failure");
        }
        std::lock_guard lock(link->mutex);
        if (link->notifier) Q_EMIT link->notifier->_feed_ready(result, manual);
    });
    worker->setObjectName(QStringLiteral("varonite-update-check"));
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    return true;
}

void UpdateNotifier::_handle_result(const UpdateCheckResult& result, bool manual)
{
    _running = false;
    // The failure's own message is a diagnostic: the user sees one fixed text.
    if (!result.feed) {
        if (manual) _show_information(_text(QStringLiteral("failed")));
        return;
    }
    UpdateDecision decision;
    try {
        decision = evaluate_update(*result.feed, _current_version);
    } catch (const UpdateCheckError&) {
        if (manual) _show_information(_text(QStringLiteral("failed")));
        return;
    }
    if (!should_notify(decision, settings, manual)) return;
    if (decision.status == UpdateStatus::UP_TO_DATE) {
        _show_information(_text(QStringLiteral("up_to_date"), std::nullopt, decision.current));
        return;
    }
    _show_update(decision);
}

void UpdateNotifier::_show_information(const QString& text)
{
    UpdateMessageBox box;
    box.icon = QMessageBox::Information;
    box.title = QString::fromLatin1(TITLE);
    box.text = text;
    box.buttons.push_back({QStringLiteral("ok"), QString(), QMessageBox::AcceptRole});
    _present(_parent_widget, box);
}

void UpdateNotifier::_show_update(const UpdateDecision& decision)
{
    const std::optional<ReleaseInfo>& release = decision.release;
    const std::optional<AppVersion> latest = release ? std::optional<AppVersion>(release->version) : std::nullopt;
    UpdateMessageBox box;
    box.title = QString::fromLatin1(TITLE);
    const bool required = decision.status == UpdateStatus::REQUIRED;
    if (required) {
        box.icon = QMessageBox::Warning;
        box.text = _text(QStringLiteral("required"), std::nullopt, decision.current);
        box.informative_text = release ? _text(QStringLiteral("required_detail"), latest)
                                       : _text(QStringLiteral("required_no_release"));
    } else {
        box.icon = QMessageBox::Information;
        box.text = _text(QStringLiteral("available"), latest, decision.current);
        box.informative_text = _text(QStringLiteral("available_detail"));
    }
    const auto add = [&](const char* key, QMessageBox::ButtonRole role) {
        box.buttons.push_back({QString::fromLatin1(key), _text(QString::fromLatin1(key)), role});
    };
    if (release) {
        add("download", QMessageBox::AcceptRole);
        box.default_button = 0;
    }
    if (!required) {
        add("skip", QMessageBox::RejectRole);
        add("later", QMessageBox::RejectRole);
    } else {
        add("close", QMessageBox::RejectRole);
    }

    const int clicked = _present(_parent_widget, box);
    if (clicked < 0 || clicked >= int(box.buttons.size())) return;
    const QString& key = box.buttons[size_t(clicked)].key;
    if (key == QLatin1String("download") && release) {
        // The page that passed the feed's checks, as that same parsed address.
        _open_url(release->download_url);
    } else if (key == QLatin1String("skip") && release) {
        settings.skip_version(release->version);
    }
}

QString UpdateNotifier::_text(const QString& key, const std::optional<AppVersion>& latest,
                              const std::optional<AppVersion>& current) const
{
    const bool english = active_ui_language() == QLatin1String("en");
    QString templ;
    for (const TextRow& row : TEXTS)
        if (key == QLatin1String(row.key)) templ = QString::fromUtf8(english ? row.english : row.spanish);
    // One pass over the template, so nothing inserted is read as a placeholder again.
    QString out;
    for (qsizetype i = 0; i < templ.size();) {
        const auto placeholder = [&](const char* name) { return QStringView(templ).mid(i).startsWith(QLatin1String(name)); };
        if (placeholder("{latest}")) {
            out += latest ? latest->text() : QString();
            i += 8;
        } else if (placeholder("{current}")) {
            out += current ? current->text() : QString();
            i += 9;
        } else if (placeholder("{host}")) {
            out += update_download_host();
            i += 6;
        } else {
            out += templ[i++];
        }
    }
    return out;
}

int UpdateNotifier::present_with_message_box(QWidget* parent, const UpdateMessageBox& box)
{
    QMessageBox message(parent);
    message.setWindowTitle(box.title);
    message.setIcon(box.icon);
    message.setText(box.text);
    if (!box.informative_text.isEmpty()) message.setInformativeText(box.informative_text);
    std::vector<QAbstractButton*> buttons;
    for (const UpdateMessageBox::Button& button : box.buttons) {
        if (button.key == QLatin1String("ok"))
            buttons.push_back(message.addButton(QMessageBox::Ok));
        else
            buttons.push_back(message.addButton(button.label, button.role));
    }
    if (box.default_button >= 0 && box.default_button < int(buttons.size()))
        if (auto* push = qobject_cast<QPushButton*>(buttons[size_t(box.default_button)])) message.setDefaultButton(push);
    message.exec();
    QAbstractButton* clicked = message.clickedButton();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == clicked) return int(i);
    return -1;
}

}  // namespace varonite
