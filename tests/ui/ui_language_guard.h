#pragma once
// Runs a test with the interface in English and restores the language afterwards.

#include "core/interface_text.h"

namespace varonite::testing_support {

class EnglishInterface {
public:
    EnglishInterface() : _previous(active_ui_language()) { set_active_ui_language(u"en"); }
    ~EnglishInterface() { set_active_ui_language(_previous); }
    EnglishInterface(const EnglishInterface&) = delete;
    EnglishInterface& operator=(const EnglishInterface&) = delete;

private:
    QString _previous;
};

}  // namespace varonite::testing_support
