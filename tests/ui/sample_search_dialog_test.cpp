// The non-modal sample search dialog: scope, status texts, requests and the hit list.

#include "ui/dialogs/sample_search_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace varonite;

namespace {

TableSearchHit hit(int n)
{
    return TableSearchHit{QStringLiteral("s%1").arg(n), "d", "Hoja 1", QStringLiteral("Muestra %1").arg(n), "SiO2",
                          QString::number(40 + n), n};
}

}  // namespace

TEST(SampleSearchDialog, StartsEmptyAndTracksScopeAndEdits)
{
    SampleSearchDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Buscar muestras"));
    EXPECT_FALSE(dialog.isModal());
    EXPECT_EQ(dialog.status_label->text(), QStringLiteral("Escriba un texto para buscar."));
    EXPECT_FALSE(dialog.find_next_button->isEnabled());
    EXPECT_FALSE(dialog.find_all_button->isEnabled());

    // "all" with no dataset is the starting scope: only the label changes.
    dialog.set_scope(SEARCH_SCOPE_ALL, std::nullopt, QStringLiteral("Buscar en todas las muestras de la tabla global"));
    EXPECT_EQ(dialog.status_label->text(), QStringLiteral("Escriba un texto para buscar."));
    EXPECT_EQ(dialog.scope_label->text(), QStringLiteral("Buscar en todas las muestras de la tabla global"));

    dialog.set_results({hit(1), hit(2)}, false);
    EXPECT_EQ(dialog.results->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.status_label->text(), QStringLiteral("2 coincidencia(s) encontrada(s)."));
    dialog.set_scope(SEARCH_SCOPE_ALL, std::nullopt, QStringLiteral("Buscar en todas las muestras de esta vista"));
    EXPECT_EQ(dialog.results->topLevelItemCount(), 2);
    dialog.set_scope(SEARCH_SCOPE_SHEET, QStringLiteral("d"), QStringLiteral("Buscar solamente en la hoja: Hoja 1"));
    EXPECT_EQ(dialog.results->topLevelItemCount(), 0);
    EXPECT_EQ(dialog.status_label->text(), QStringLiteral("Ámbito de búsqueda actualizado."));
    EXPECT_EQ(dialog.scope_dataset_id, QStringLiteral("d"));

    dialog.set_results({hit(1)}, false);
    dialog.query_edit->setText(QStringLiteral("a"));
    EXPECT_EQ(dialog.results->topLevelItemCount(), 0);
    EXPECT_EQ(dialog.status_label->text(), QStringLiteral("La búsqueda cambió; use Buscar siguiente o Buscar todos."));
    EXPECT_TRUE(dialog.find_next_button->isEnabled());
    dialog.match_case_check->setChecked(true);
    EXPECT_EQ(dialog.status_label->text(), QStringLiteral("Las opciones cambiaron; repita la búsqueda."));
    dialog.query_edit->clear();
    EXPECT_FALSE(dialog.find_all_button->isEnabled());
}

TEST(SampleSearchDialog, OneReturnGivesOneNextRequest)
{
    SampleSearchDialog dialog;
    QSignalSpy next(&dialog, &SampleSearchDialog::search_next_requested);
    QSignalSpy all(&dialog, &SampleSearchDialog::search_all_requested);
    dialog.show();
    dialog.activateWindow();
    dialog.focus_query();
    // An empty query asks nothing, Return included.
    QTest::keyClick(dialog.query_edit, Qt::Key_Return);
    EXPECT_EQ(next.count(), 0);
    QTest::keyClicks(dialog.query_edit, QStringLiteral("  "));
    dialog.whole_cell_check->setChecked(true);
    QTest::keyClick(dialog.query_edit, Qt::Key_Return);
    ASSERT_EQ(next.count(), 1);
    EXPECT_EQ(next[0][0].toString(), QStringLiteral("  "));
    EXPECT_EQ(next[0][1].toBool(), false);
    EXPECT_EQ(next[0][2].toBool(), true);
    QTest::keyClick(dialog.query_edit, Qt::Key_Enter);
    EXPECT_EQ(next.count(), 2);
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
        EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
    }
    dialog.find_all_button->click();
    EXPECT_EQ(all.count(), 1);
    EXPECT_EQ(next.count(), 2);
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(SampleSearchDialog, ShowsCappedHitsAndReportsClickedRows)
{
    SampleSearchDialog dialog;
    std::vector<TableSearchHit> hits;
    for (int i = 0; i < MAX_TABLE_SEARCH_RESULTS; ++i) hits.push_back(hit(i));
    dialog.set_results(hits, true);
    EXPECT_EQ(dialog.results->topLevelItemCount(), MAX_TABLE_SEARCH_RESULTS);
    EXPECT_EQ(dialog.status_label->text(),
              QStringLiteral("Se muestran los primeros 5000 resultados; existen más coincidencias."));
    dialog.set_results({}, false);
    EXPECT_EQ(dialog.status_label->text(), QStringLiteral("0 coincidencia(s) encontrada(s)."));

    dialog.set_results({hit(7), hit(8)}, false);
    QTreeWidgetItem* row = dialog.results->topLevelItem(1);
    EXPECT_EQ(row->text(0), QStringLiteral("Hoja 1"));
    EXPECT_EQ(row->text(1), QStringLiteral("Muestra 8"));
    EXPECT_EQ(row->text(3), QStringLiteral("48"));
    QSignalSpy requested(&dialog, &SampleSearchDialog::result_requested);
    dialog.show();
    const QRect rect = dialog.results->visualItemRect(row);
    QTest::mouseClick(dialog.results->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseClick(dialog.results->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_EQ(requested.count(), 2);
    EXPECT_EQ(requested[0][0].value<TableSearchHit>(), hit(8));
    // A row without a stored hit emits nothing.
    dialog.results->addTopLevelItem(new QTreeWidgetItem(QStringList{"x"}));
    const QRect plain = dialog.results->visualItemRect(dialog.results->topLevelItem(2));
    QTest::mouseClick(dialog.results->viewport(), Qt::LeftButton, {}, plain.center());
    EXPECT_EQ(requested.count(), 2);
}
