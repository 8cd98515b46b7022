#pragma once
// The non-modal find dialog over the sample table. It searches nothing itself: it
// emits requests with the query and its two options, holds the scope it was given,
// lists the hits it is handed and reports the hit of a clicked row.

#include "core/table_search.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace varonite {

inline const QString SEARCH_SCOPE_ALL = QStringLiteral("all");
inline const QString SEARCH_SCOPE_SHEET = QStringLiteral("sheet");

class SampleSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit SampleSearchDialog(QWidget* parent = nullptr);

    void set_scope(const QString& kind, const std::optional<QString>& dataset_id, const QString& label);
    void clear_results(const QString& status = QString());
    void set_results(const std::vector<TableSearchHit>& hits, bool truncated);
    void set_status(const QString& text);
    void focus_query();

    QString scope_kind = SEARCH_SCOPE_ALL;
    std::optional<QString> scope_dataset_id;
    QLabel* scope_label = nullptr;
    QLineEdit* query_edit = nullptr;
    QCheckBox* match_case_check = nullptr;
    QCheckBox* whole_cell_check = nullptr;
    QPushButton* find_next_button = nullptr;
    QPushButton* find_all_button = nullptr;
    QPushButton* close_button = nullptr;
    QTreeWidget* results = nullptr;
    QLabel* status_label = nullptr;

Q_SIGNALS:
    void search_next_requested(const QString& query, bool match_case, bool whole_cell);
    void search_all_requested(const QString& query, bool match_case, bool whole_cell);
    void result_requested(const varonite::TableSearchHit& hit);

private:
    void _query_changed(const QString& text);
    void _options_changed(bool checked);
    void _update_buttons();
    void _request_next();
    void _request_all();
    void _result_clicked(QTreeWidgetItem* item, int column);
};

}  // namespace varonite

Q_DECLARE_METATYPE(varonite::TableSearchHit)
