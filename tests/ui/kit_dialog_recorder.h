#pragma once
// Replaces the kit's modal prompts for one test: records titled warnings and
// questions, answers questions and text inputs as told, restores the real ones after.

#include "ui/kit/kit_dialogs.h"

#include <QString>

#include <optional>
#include <vector>

namespace varonite::testing_support {

class KitDialogRecorder {
public:
    KitDialogRecorder()
    {
        KitDialogs& dialogs = kit_dialogs();
        dialogs.titled_warning = [this](const TitledMessage& message) { warnings.push_back(message); };
        dialogs.question = [this](const TitledMessage& message) {
            questions.push_back(message);
            return answer_yes;
        };
        dialogs.text_input = [this](const TextInputRequest& request) {
            text_requests.push_back(request);
            return text_answer;
        };
    }
    ~KitDialogRecorder() { reset_kit_dialogs(); }
    KitDialogRecorder(const KitDialogRecorder&) = delete;
    KitDialogRecorder& operator=(const KitDialogRecorder&) = delete;

    std::vector<TitledMessage> warnings;
    std::vector<TitledMessage> questions;
    std::vector<TextInputRequest> text_requests;
    bool answer_yes = true;
    std::optional<QString> text_answer;
};

}  // namespace varonite::testing_support
