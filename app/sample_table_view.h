#pragma once
// The sample grid of the samples panel; the window makes one for the unified table
// and one for the table of a single imported sheet.

#include <QSet>
#include <QString>
#include <QTableView>

#include <functional>

namespace varonite {

class SampleTableView : public QTableView {
    Q_OBJECT
public:
    explicit SampleTableView(QWidget* parent = nullptr);

    // The window's current selection, for the view's mouse handling; none until configured.
    std::function<QSet<QString>()> selected_sample_ids_provider;

Q_SIGNALS:
    void delete_pressed();
    void bulk_edit_requested(QObject* model, const QString& column, const QSet<QString>& sample_ids);
    void table_number_filter_requested(const QString& column, const QString& filter_operator);
    void table_text_filter_requested(const QString& column, const QString& filter_operator);
    void table_column_filter_clear_requested(const QString& column);
    void table_filters_clear_requested();
    void table_valid_numeric_only_toggled(const QString& column, bool checked);

    // The header menu, sorting and the mouse and key handlers are filled by the
    // main window sample table work.
};

}  // namespace varonite
