// The update notifier: which box each outcome leads to, what the buttons do, and
// that the fetch runs off the user-interface thread. Boxes are captured by an
// injected presenter, or closed by a timer, never left blocking.

#include "core/errors.h"
#include "core/interface_text.h"
#include "ui/panels/update_notifier.h"
#include "updates/updates.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>

using namespace varonite;

namespace {

ReleaseInfo release(const char* version)
{
    const QString page = QStringLiteral("https://") + update_download_host() + QStringLiteral("/download");
    return ReleaseInfo{AppVersion::parse(version), page, QUrl(page)};
}

UpdateFeed feed(const char* latest, const char* minimum = nullptr)
{
    UpdateFeed f;
    if (latest) f.latest = release(latest);
    if (minimum) f.minimum_supported_version = AppVersion::parse(minimum);
    return f;
}

class NotifierTest : public ::testing::Test {
protected:
    void TearDown() override { set_active_ui_language(u"es"); }

    // A notifier whose fetch returns `result` (or throws what `failure` makes) and
    // whose boxes are recorded and answered with the button named by `answer`.
    std::unique_ptr<UpdateNotifier> make(std::function<UpdateFeed()> result, const char* current = "1.0.2")
    {
        auto notifier = std::make_unique<UpdateNotifier>(
            &window, QStringLiteral("https://127.0.0.1:9/feed.json"), UpdateSettings(store),
            [this, result](const QString& url) {
                fetched_url = url;
                fetch_thread = QThread::currentThread();
                return result();
            },
            [this](const QUrl& page) { opened.append(page); }, QString::fromLatin1(current));
        notifier->set_dialog_presenter([this](QWidget* parent, const UpdateMessageBox& box) {
            boxes.push_back(box);
            parents.push_back(parent);
            for (size_t i = 0; i < box.buttons.size(); ++i)
                if (box.buttons[i].key == answer) return int(i);
            return -1;
        });
        return notifier;
    }

    void run(UpdateNotifier& notifier, bool manual)
    {
        ASSERT_TRUE(notifier.check(manual));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notifier.is_running(); }, 5000));
    }

    QWidget window;
    std::shared_ptr<MemorySettingsBackend> store = std::make_shared<MemorySettingsBackend>();
    std::vector<UpdateMessageBox> boxes;
    std::vector<QWidget*> parents;
    QList<QUrl> opened;
    QString answer = QStringLiteral("later");
    QString fetched_url;
    QThread* fetch_thread = nullptr;
};

QStringList keys_of(const UpdateMessageBox& box)
{
    QStringList keys;
    for (const auto& b : box.buttons) keys << b.key;
    return keys;
}

}  // namespace

TEST_F(NotifierTest, UpToDateIsReportedOnlyForManualChecks)
{
    auto notifier = make([] { return feed("1.0.2"); });
    run(*notifier, false);
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(fetch_thread, QThread::currentThread());
    EXPECT_EQ(fetched_url, "https://127.0.0.1:9/feed.json");

    run(*notifier, true);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Varonite");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8("Varonite 1.0.2 está actualizado."));
    EXPECT_EQ(keys_of(boxes[0]), QStringList{"ok"});
    EXPECT_EQ(parents[0], &window);
}

TEST_F(NotifierTest, FailuresShowOneFixedTextForManualChecksOnly)
{
    const std::function<UpdateFeed()> failures[] = {
        [] () -> UpdateFeed { throw UpdateCheckError("The update feed is too large."); },
        [] () -> UpdateFeed { throw std::runtime_error("socket exploded"); },
        [] () -> UpdateFeed { throw InvalidValueError("bad address"); },
    };
    for (const auto& failure : failures) {
        boxes.clear();
        auto notifier = make(failure);
        run(*notifier, false);
        EXPECT_TRUE(boxes.empty());
        run(*notifier, true);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QString::fromUtf8("No se pudo comprobar si hay actualizaciones. Revise su conexión a "
                                                   "internet e inténtelo más tarde."));
    }
    // A running version that is not a version fails the same way.
    boxes.clear();
    auto notifier = make([] { return feed("1.1.0"); }, "1.0");
    run(*notifier, true);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith("No se pudo comprobar"));
    EXPECT_TRUE(store->values.isEmpty());
}

TEST_F(NotifierTest, AvailableUpdateDialogAndItsButtons)
{
    set_active_ui_language(u"en");
    auto notifier = make([] { return feed("1.1.0"); });
    answer = "later";
    run(*notifier, false);
    ASSERT_EQ(boxes.size(), 1u);
    const UpdateMessageBox& box = boxes[0];
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.text, "A new version of Varonite is available: 1.1.0.\nYou have 1.0.2 installed.");
    EXPECT_EQ(box.informative_text, "Download the installer from " + update_download_host()
                                        + " and run it: it installs over the current version and keeps your projects.");
    EXPECT_EQ(keys_of(box), (QStringList{"download", "skip", "later"}));
    EXPECT_EQ(box.buttons[0].label, "Download");
    EXPECT_EQ(box.buttons[0].role, QMessageBox::AcceptRole);
    EXPECT_EQ(box.buttons[1].label, "Skip this version");
    EXPECT_EQ(box.buttons[1].role, QMessageBox::RejectRole);
    EXPECT_EQ(box.default_button, 0);
    EXPECT_TRUE(store->values.isEmpty());
    EXPECT_TRUE(opened.isEmpty());

    answer = "download";
    run(*notifier, false);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], release("1.1.0").download_url);
    EXPECT_TRUE(store->values.isEmpty());

    answer = "";  // closed without a button
    run(*notifier, false);
    EXPECT_TRUE(store->values.isEmpty());

    answer = "skip";
    run(*notifier, false);
    EXPECT_EQ(store->values.value(SKIPPED_VERSION_KEY), "1.1.0");

    // The skipped version stays silent for automatic checks, not for manual ones.
    boxes.clear();
    run(*notifier, false);
    EXPECT_TRUE(boxes.empty());
    run(*notifier, true);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(NotifierTest, NewerThanSkippedIsAnnouncedAgain)
{
    UpdateSettings(store).skip_version(AppVersion::parse("1.1.0"));
    auto notifier = make([] { return feed("1.2.0"); });
    run(*notifier, false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("1.2.0"));
}

TEST_F(NotifierTest, RequiredUpdatesAreAlwaysShown)
{
    UpdateSettings(store).skip_version(AppVersion::parse("1.1.0"));
    auto notifier = make([] { return feed("1.1.0", "1.1.0"); });
    answer = "close";
    run(*notifier, false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8("Su versión de Varonite (1.0.2) ya no es compatible con el servidor."));
    EXPECT_TRUE(boxes[0].informative_text.contains("1.1.0"));
    EXPECT_EQ(keys_of(boxes[0]), (QStringList{"download", "close"}));
    EXPECT_EQ(boxes[0].buttons[1].label, "Cerrar");
    EXPECT_EQ(boxes[0].default_button, 0);

    boxes.clear();
    auto without_release = make([] { return feed(nullptr, "2.0.0"); });
    run(*without_release, false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(keys_of(boxes[0]), QStringList{"close"});
    EXPECT_EQ(boxes[0].default_button, -1);
    EXPECT_EQ(boxes[0].informative_text, QString::fromUtf8("Descargue la versión actual desde ") + update_download_host()
                                             + QString::fromUtf8(". Sus proyectos no se modifican."));
}

TEST_F(NotifierTest, OneCheckAtATime)
{
    QSemaphore release_fetch;
    std::atomic<int> fetches{0};
    auto notifier = make([&] {
        ++fetches;
        release_fetch.acquire();
        return feed("1.0.2");
    });
    EXPECT_TRUE(notifier->check(false));
    EXPECT_FALSE(notifier->check(true));  // the running automatic check answers for both
    release_fetch.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifier->is_running(); }, 5000));
    EXPECT_EQ(fetches.load(), 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(NotifierTest, ANotifierDestroyedDuringACheckIsNotCalledBack)
{
    QSemaphore release_fetch;
    auto notifier = make([&] {
        release_fetch.acquire();
        return feed("1.0.2");
    });
    ASSERT_TRUE(notifier->check(true));
    notifier.reset();
    release_fetch.release();
    QTest::qWait(100);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(NotifierTest, RealMessageBoxIsBuiltAsDescribed)
{
    UpdateMessageBox box;
    box.icon = QMessageBox::Warning;
    box.title = "Varonite";
    box.text = "main";
    box.informative_text = "detail";
    box.buttons = {{"download", "Descargar", QMessageBox::AcceptRole}, {"close", "Cerrar", QMessageBox::RejectRole}};
    box.default_button = 0;
    bool inspected = false;
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->windowTitle(), "Varonite");
        EXPECT_EQ(shown->icon(), QMessageBox::Warning);
        EXPECT_EQ(shown->informativeText(), "detail");
        ASSERT_EQ(shown->buttons().size(), 2);
        ASSERT_NE(shown->defaultButton(), nullptr);
        EXPECT_EQ(shown->defaultButton()->text(), "Descargar");
        inspected = true;
        shown->defaultButton()->click();
    });
    EXPECT_EQ(UpdateNotifier::present_with_message_box(&window, box), 0);
    EXPECT_TRUE(inspected);
}
