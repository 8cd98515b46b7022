#pragma once
// What a custom-template page is attached with: the page's own document, style and
// options when it continues an earlier page (a copy, a saved View, a reopened project),
// the instance it already has and the label of its tab.

#include "diagrams/custom_template_config.h"
#include "diagrams/custom_template_style.h"

#include <QString>

#include <memory>
#include <optional>

namespace varonite {

struct Diagram;
struct DiagramInstance;

struct CustomTemplateAttachOptions {
    // None: the page makes a fresh document for its template.
    std::shared_ptr<Diagram> diagram{};
    std::optional<CustomTemplateStyle> style{};
    std::optional<CustomTemplateConfig> config{};
    bool aspect_ratio_locked = false;
    // None: the page gets a new instance named after its tab.
    std::shared_ptr<DiagramInstance> view_instance{};
    // Empty: "Custom: " and the template's name.
    QString tab_name{};
    // "created", "restored-view", "restored" or "duplicated", for the view's diagnostics.
    QString instance_origin = QStringLiteral("created");
};

}  // namespace varonite
