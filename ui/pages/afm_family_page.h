#pragma once
// What the pages built on the AFM page (QAPF, QFR, Piper, Stiff) share in how they are
// made: their page options (the document, their own style sharing the document's
// common style, their view and titles), their own style read back from the page's,
// and the relabelled rows of the options form.

#include "ui/pages/afm_graphics_view.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QDoubleSpinBox;
class QObject;
class QFormLayout;
class QWidget;

namespace varonite {

template <class FamilyStyle, class FamilyView>
AfmPageOptions afm_family_page_options(std::shared_ptr<Diagram> diagram, const QString& name)
{
    FamilyStyle style;
    style.diagram_style = diagram->text_style;  // the diagram's own object, shared
    return AfmPageOptions{.diagram = diagram,
                          .initial_style = TernaryStyle(style),
                          .view_factory = [](std::shared_ptr<Diagram> d, TernaryStyle s) -> AfmGraphicsView* {
                              return new FamilyView(std::move(d), std::move(s));
                          },
                          .toolbar_name = name,
                          .options_name = name + QStringLiteral(" Options")};
}

// The family's own style held by the page (its defaults while the page holds another kind).
template <class FamilyStyle>
const FamilyStyle& afm_family_style(const TernaryStyle& style)
{
    static const FamilyStyle fallback;
    const FamilyStyle* own = style.template as<FamilyStyle>();
    return own ? *own : fallback;
}

// Gives the form row of the field a new (translated) label.
void set_form_label(QFormLayout* form, QWidget* field, const QString& text);

// A family page's own boxes for the fields its diagram draws with the field lines,
// field labels and titles, in place of the base's field line width, field label size
// and axis title size rows (which the page then does not offer).
struct FamilyStyleRows {
    QDoubleSpinBox* line_width = nullptr;
    QDoubleSpinBox* label_size = nullptr;
    QDoubleSpinBox* title_size = nullptr;
};
struct FamilyStyleRowLabels {
    QString line_width;
    QString label_size;
    QString title_size;
};
// Makes the three boxes like the base's (range, step, decimals, tooltip) and puts each
// right below the base row it stands for. Before the page's initialize().
FamilyStyleRows add_family_style_rows(AfmDiagramWidget& page, const FamilyStyleRowLabels& labels);
// The page's own style fields the three rows write.
struct FamilyStyleRowFields {
    QString line_width;
    QString label_size;
    QString title_size;
};
// When `changed` is one of the rows: adds the fields it writes to `fields` (the line
// width and label size also write the inherited field the base row would) and, for the
// title size, sets the diagram's axis-title size in `common`. False for any other control.
bool add_family_style_row_fields(const FamilyStyleRows& rows, const FamilyStyleRowFields& own, QObject* changed,
                                 DiagramStyle& common, std::vector<std::pair<QString, Record>>& fields);

namespace detail {
// Hides a control of the form and its label.
void hide_form_row(QFormLayout* form, QWidget* control);
// Puts the rows (label text, or none for a spanning control) at the row position of
// the form (at the end when past it), the rows from there on below them.
void insert_rows_at(QFormLayout* form, int position, const std::vector<std::pair<QString, QWidget*>>& rows);
// Puts the rows above the form's rows.
void insert_rows_at_top(QFormLayout* form, const std::vector<std::pair<QString, QWidget*>>& rows);
}  // namespace detail

}  // namespace varonite
