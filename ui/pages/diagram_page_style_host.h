#pragma once
// What the shared style rows and the main window's style actions need of a diagram
// page. Pages derive from it next to their QWidget base and override the accessors
// they can answer; an accessor a page leaves alone answers "none".

#include "core/diagram/diagram_style.h"
#include "core/style_fields.h"
#include "ui/views/diagram_style_context_menu.h"

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QFormLayout;

namespace varonite {

struct Diagram;

class DiagramPageStyleHost {
public:
    virtual ~DiagramPageStyleHost() = default;

    // The form layout of the page's options panel (`_options_form`), or none.
    virtual QFormLayout* options_form() const { return _options_form; }
    // The page's document, or none.
    virtual Diagram* page_diagram() const { return nullptr; }
    // The page's own diagram-specific style record (an empty handle when it has none).
    virtual AnyStyle page_style() const { return {}; }
    // Replaces the page's own style record; pages without one ignore it.
    virtual void set_page_style(const AnyStyle&) {}
    // Whether the page has a graphics view (the style callbacks live on it).
    virtual bool has_diagram_view() const { return false; }
    // Receives the copy and paste callbacks for the view's context menus.
    virtual void set_style_clipboard_callbacks(const DiagramStyleClipboardCallbacks&) {}
    // Hands the page's style to its view and sets the page's own option controls
    // from it (the page kind decides which); the view redraws.
    virtual void refresh_view_after_style_change() {}
    // Redraws the view after a tick setting changed.
    virtual void redraw_view() {}
    // Folds the options a user rarely needs first behind their headers, once every
    // shared row is in the form; a second call, or a call before the page has its
    // form, changes nothing.
    virtual void fold_secondary_options()
    {
        QFormLayout* form = _secondary_options_folded ? nullptr : options_form();
        if (!form) return;
        _secondary_options_folded = true;
        fold_secondary_rows(*form);
    }

    // Set by the design preset selector when it is installed.
    QComboBox* design_preset_combo = nullptr;
    std::optional<DiagramStyle> _varonite_default_diagram_style{};
    AnyStyle _varonite_default_specific_style{};
    // Custom-template pages also compare their template's own preset-owned values:
    // (field_line_width, field_label_font_size, restore_defaults) -> matches.
    std::function<bool(double, double, bool)> template_design_matches_preset{};

    // The shared tick rows (the page's own controls when it builds them itself).
    QCheckBox* minor_ticks_check = nullptr;
    QComboBox* tick_direction_combo = nullptr;
    QCheckBox* full_frame_check = nullptr;

protected:
    // The page's own folding of its options form; runs once.
    virtual void fold_secondary_rows(QFormLayout& form) {}

    // The page's options form, once the page has built it.
    QFormLayout* _options_form = nullptr;

private:
    bool _secondary_options_folded = false;
};

}  // namespace varonite
