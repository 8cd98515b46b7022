#pragma once
// Builds main windows for tests: an in-memory settings store, so nothing reaches
// the user's real preferences, and the interface language restored afterwards.

#include "app/main_window.h"
#include "core/interface_text.h"
#include "core/sample.h"
#include "core/user_settings.h"

#include <QAbstractItemView>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace varonite::testing_support {

class MainWindowFixture {
public:
    MainWindowFixture() : _previous_language(active_ui_language()) {}
    ~MainWindowFixture() { set_active_ui_language(_previous_language); }
    MainWindowFixture(const MainWindowFixture&) = delete;
    MainWindowFixture& operator=(const MainWindowFixture&) = delete;

    std::shared_ptr<MemorySettingsBackend> settings = std::make_shared<MemorySettingsBackend>();

    template <typename Window = VaroniteMainWindow>
    std::unique_ptr<Window> make(StartupProgress progress = {}, std::optional<QString> feed = std::nullopt)
    {
        return std::make_unique<Window>(std::move(progress), std::move(feed), settings);
    }

private:
    QString _previous_language;
};

// A click on the cell, F2, and `text` typed over what the editor shows; the editor is
// left open (no Return), as a user who then saves or closes leaves it.
inline void type_into_cell(QAbstractItemView& view, const QModelIndex& index, const QString& text)
{
    ASSERT_TRUE(index.isValid());
    view.scrollTo(index);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.visualRect(index).center());
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(view.indexWidget(index));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
}

// Opens a menu of the window's menu bar with the mouse, then clicks down `path` (the
// entries' texts without their "&"), a submenu at a time.
inline void click_menu(QMainWindow& window, const QString& title, const QStringList& path)
{
    const auto plain = [](QString text) { return text.remove(u'&'); };
    const auto entry_of = [&plain](const QList<QAction*>& actions, const QString& text) -> QAction* {
        for (QAction* action : actions)
            if (plain(action->text()) == text) return action;
        return nullptr;
    };
    QMenuBar* bar = window.menuBar();
    QAction* top = entry_of(bar->actions(), title);
    QStringList titles;
    for (QAction* action : bar->actions()) titles << action->text();
    ASSERT_NE(top, nullptr) << title.toStdString() << " among " << titles.join(u'|').toStdString();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(top).center());
    QMenu* menu = top->menu();
    for (const QString& text : path) {
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) << text.toStdString();
        QAction* entry = entry_of(menu->actions(), text);
        ASSERT_NE(entry, nullptr) << text.toStdString();
        QMenu* next = entry->menu();
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
        if (next) menu = next;
    }
}

// Writes a file of `content` into `dir` and gives its path.
inline QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

// A dataset loaded before an import, with `warning_count` warnings of its own.
inline DatasetPtr dataset_with_warnings(int sample_count, int warning_count)
{
    auto dataset = std::make_shared<Dataset>();
    dataset->id = QStringLiteral("earlier");
    dataset->name = QStringLiteral("earlier");
    for (int i = 0; i < sample_count; ++i) {
        auto sample = std::make_shared<Sample>();
        sample->sample_id = QStringLiteral("E-%1").arg(i);
        dataset->samples.push_back(sample);
    }
    for (int i = 1; i <= warning_count; ++i) dataset->warnings << QStringLiteral("aviso %1").arg(i);
    return dataset;
}

}  // namespace varonite::testing_support
