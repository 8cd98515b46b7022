#include "ui/dialogs/sample_search_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace varonite {

namespace {

// Return in the query field asks for the next hit through its own connection; no push
// button may also take Return as the dialog's default, or one press would ask twice.
QPushButton* plain_button(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace

SampleSearchDialog::SampleSearchDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Buscar muestras"));
    setModal(false);
    resize(760, 430);

    auto* layout = new QVBoxLayout(this);
    scope_label = new QLabel(this);
    scope_label->setWordWrap(true);
    layout->addWidget(scope_label);

    auto* query_row = new QHBoxLayout();
    query_row->addWidget(new QLabel(QStringLiteral("Buscar:"), this));
    query_edit = new QLineEdit(this);
    query_edit->setClearButtonEnabled(true);
    query_row->addWidget(query_edit, 1);
    layout->addLayout(query_row);

    auto* options_row = new QHBoxLayout();
    match_case_check = new QCheckBox(QStringLiteral("Coincidir mayúsculas y minúsculas"), this);
    whole_cell_check = new QCheckBox(QStringLiteral("Coincidir con el contenido de toda la celda"), this);
    options_row->addWidget(match_case_check);
    options_row->addWidget(whole_cell_check);
    options_row->addStretch();
    layout->addLayout(options_row);

    auto* buttons_row = new QHBoxLayout();
    find_next_button = plain_button(QStringLiteral("Buscar siguiente"), this);
    find_all_button = plain_button(QStringLiteral("Buscar todos"), this);
    close_button = plain_button(QStringLiteral("Cerrar"), this);
    buttons_row->addWidget(find_next_button);
    buttons_row->addWidget(find_all_button);
    buttons_row->addStretch();
    buttons_row->addWidget(close_button);
    layout->addLayout(buttons_row);

    results = new QTreeWidget(this);
    results->setColumnCount(4);
    results->setHeaderLabels({QStringLiteral("Hoja / conjunto de datos"), QStringLiteral("Muestra"), QStringLiteral("Columna"),
                              QStringLiteral("Valor")});
    results->setRootIsDecorated(false);
    results->setAlternatingRowColors(true);
    results->setSortingEnabled(false);
    layout->addWidget(results, 1);

    status_label = new QLabel(QStringLiteral("Escriba un texto para buscar."), this);
    status_label->setWordWrap(true);
    layout->addWidget(status_label);

    connect(query_edit, &QLineEdit::returnPressed, this, &SampleSearchDialog::_request_next);
    connect(find_next_button, &QPushButton::clicked, this, &SampleSearchDialog::_request_next);
    connect(find_all_button, &QPushButton::clicked, this, &SampleSearchDialog::_request_all);
    connect(close_button, &QPushButton::clicked, this, &QDialog::close);
    connect(results, &QTreeWidget::itemClicked, this, &SampleSearchDialog::_result_clicked);

    connect(query_edit, &QLineEdit::textChanged, this, &SampleSearchDialog::_query_changed);
    connect(match_case_check, &QCheckBox::toggled, this, &SampleSearchDialog::_options_changed);
    connect(whole_cell_check, &QCheckBox::toggled, this, &SampleSearchDialog::_options_changed);
    _update_buttons();
}

void SampleSearchDialog::set_scope(const QString& kind, const std::optional<QString>& dataset_id, const QString& label)
{
    const bool changed = kind != scope_kind || dataset_id != scope_dataset_id;
    scope_kind = kind;
    scope_dataset_id = dataset_id;
    scope_label->setText(label);
    if (changed) clear_results(QStringLiteral("Ámbito de búsqueda actualizado."));
}

void SampleSearchDialog::clear_results(const QString& status)
{
    results->clear();
    if (!status.isEmpty()) status_label->setText(status);
}

void SampleSearchDialog::set_results(const std::vector<TableSearchHit>& hits, bool truncated)
{
    results->setUpdatesEnabled(false);
    try {
        results->clear();
        QList<QTreeWidgetItem*> items;
        items.reserve(qsizetype(hits.size()));
        for (const TableSearchHit& hit : hits) {
            auto* item = new QTreeWidgetItem(QStringList{hit.dataset_label, hit.sample_name, hit.column, hit.display_text});
            item->setData(0, Qt::UserRole, QVariant::fromValue(hit));
            items.append(item);
        }
        results->addTopLevelItems(items);
    } catch (...) {
        results->setUpdatesEnabled(true);
        throw;
    }
    results->setUpdatesEnabled(true);
    const QString count = QString::number(hits.size());
    status_label->setText(truncated ? QStringLiteral("Se muestran los primeros ") + count +
                                          QStringLiteral(" resultados; existen más coincidencias.")
                                    : count + QStringLiteral(" coincidencia(s) encontrada(s)."));
    for (int column = 0; column < 4; ++column) results->resizeColumnToContents(column);
}

void SampleSearchDialog::set_status(const QString& text) { status_label->setText(text); }

void SampleSearchDialog::focus_query()
{
    query_edit->setFocus();
    query_edit->selectAll();
}

void SampleSearchDialog::_query_changed(const QString& text)
{
    (void)text;
    clear_results(QStringLiteral("La búsqueda cambió; use Buscar siguiente o Buscar todos."));
    _update_buttons();
}

void SampleSearchDialog::_options_changed(bool checked)
{
    (void)checked;
    clear_results(QStringLiteral("Las opciones cambiaron; repita la búsqueda."));
}

void SampleSearchDialog::_update_buttons()
{
    const bool has_query = !query_edit->text().isEmpty();
    find_next_button->setEnabled(has_query);
    find_all_button->setEnabled(has_query);
}

void SampleSearchDialog::_request_next()
{
    const QString query = query_edit->text();
    if (query.isEmpty()) return;
    Q_EMIT search_next_requested(query, match_case_check->isChecked(), whole_cell_check->isChecked());
}

void SampleSearchDialog::_request_all()
{
    const QString query = query_edit->text();
    if (query.isEmpty()) return;
    Q_EMIT search_all_requested(query, match_case_check->isChecked(), whole_cell_check->isChecked());
}

void SampleSearchDialog::_result_clicked(QTreeWidgetItem* item, int column)
{
    (void)column;
    if (!item) return;
    const QVariant data = item->data(0, Qt::UserRole);
    if (!data.canConvert<TableSearchHit>() || data.metaType() != QMetaType::fromType<TableSearchHit>()) return;
    Q_EMIT result_requested(data.value<TableSearchHit>());
}

}  // namespace varonite
