#pragma once
// What the pages built on the AFM page (QAPF, QFR, Piper, Stiff) share in how they are
// made: their page options (the document, their own style sharing the document's
// common style, their view and titles), their own style read back from the page's,
// and the relabelled rows of the options form.

#include "ui/afm_graphics_view.h"

#include <QString>

#include <memory>
#include <utility>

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

namespace detail {
// Hides a control of the form and its label.
void hide_form_row(QFormLayout* form, QWidget* control);
}  // namespace detail

}  // namespace varonite
