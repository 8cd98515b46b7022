#pragma once
// Runs the update check off the user-interface thread and tells the user about its
// outcome in message boxes. It never downloads or runs anything: its only outward
// action is opening a download page in the browser, and its only stored effect is
// the version the user chose to skip.

#include "core/app_version.h"
#include "updates/updates.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace varonite {

// The outcome of one fetch as it crosses to the user-interface thread: a feed, or
// the message of the failed check.
struct UpdateCheckResult {
    std::optional<UpdateFeed> feed;
    QString error;
};

// A modal box the notifier wants shown; tests present it without blocking.
struct UpdateMessageBox {
    struct Button {
        QString key;  // "download", "skip", "later", "close", or "ok" for the standard OK button
        QString label;
        QMessageBox::ButtonRole role = QMessageBox::RejectRole;
    };
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title;
    QString text;
    QString informative_text;
    std::vector<Button> buttons;
    int default_button = -1;  // index into buttons, or none
};

class UpdateNotifier : public QObject {
    Q_OBJECT
public:
    using FetchFunction = std::function<UpdateFeed(const QString&)>;
    using OpenUrlFunction = std::function<void(const QUrl&)>;
    // Shows the box modally; returns the index of the clicked button, or -1 when the
    // box was closed without one.
    using DialogPresenter = std::function<int(QWidget* parent, const UpdateMessageBox& box)>;

    UpdateNotifier(QWidget* parent, QString feed_url, std::optional<UpdateSettings> settings = std::nullopt,
                   FetchFunction fetch = {}, OpenUrlFunction open_url = {},
                   QString current_version = QString::fromLatin1(APP_VERSION));
    ~UpdateNotifier() override;

    // Starts one background check; false (and nothing else) while one runs.
    bool check(bool manual = false);
    bool is_running() const { return _running; }

    void set_dialog_presenter(DialogPresenter presenter) { _present = std::move(presenter); }
    // The box the default presenter shows, for a presenter that wraps it.
    static int present_with_message_box(QWidget* parent, const UpdateMessageBox& box);

    QString feed_url;
    UpdateSettings settings;

Q_SIGNALS:
    void _feed_ready(const varonite::UpdateCheckResult& result, bool manual);

private:
    void _handle_result(const varonite::UpdateCheckResult& result, bool manual);
    void _show_update(const UpdateDecision& decision);
    void _show_information(const QString& text);
    QString _text(const QString& key, const std::optional<AppVersion>& latest = std::nullopt,
                  const std::optional<AppVersion>& current = std::nullopt) const;

    struct WorkerLink;
    QWidget* _parent_widget;
    FetchFunction _fetch;
    OpenUrlFunction _open_url;
    QString _current_version;
    bool _running = false;
    DialogPresenter _present;
    std::shared_ptr<WorkerLink> _link;
};

}  // namespace varonite

Q_DECLARE_METATYPE(varonite::UpdateCheckResult)
