#pragma once
// The question an import asks for a sheet that has geochemical columns but no
// recognised sample identifier: use a column, generate row names, skip the sheet or
// cancel the whole import.

#include "app/main_window.h"

#include <QDialog>
#include <QString>

#include <optional>

class QComboBox;
class QLabel;

namespace varonite {

struct IdentifierFallbackRequest;

class IdentifierColumnDialog : public QDialog {
    Q_OBJECT
public:
    static inline const QString GENERATE_AUTOMATIC = QStringLiteral("<Generate automatic row names>");

    explicit IdentifierColumnDialog(const IdentifierFallbackRequest& request, QWidget* parent = nullptr);

    void _use_selected();
    void _skip_sheet();

    IdentifierFallbackChoice choice = IdentifierFallbackChoice::CANCEL;
    std::optional<QString> selected_column;
    QComboBox* combo = nullptr;
    // The first values of the column chosen, wrapped; hidden for generated names.
    QLabel* values = nullptr;
};

}  // namespace varonite
