#pragma once
// Builds main windows for tests: an in-memory settings store, so nothing reaches
// the user's real preferences, and the interface language restored afterwards.

#include "app/main_window.h"
#include "core/interface_text.h"
#include "core/user_settings.h"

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

}  // namespace varonite::testing_support
